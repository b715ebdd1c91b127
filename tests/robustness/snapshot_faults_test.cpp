// Snapshots that cannot be written where they should go. A program folder that cannot
// be written sends them into the user's pictures folder; a full disk and a pictures
// folder that cannot be made leave the frame unshown with "Frame Error", the request
// pending and no cut-off file; the next frame that can be saved is.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "viewer/snapshot_folder.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

constexpr const char* kCamera = "192.168.1.7";
const std::string kSnapshotName = "20250314_093005_ESP32_CAM_snapshot.png";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files in the folder whose names say they were left half-written.
int PartialFiles(const std::filesystem::path& folder) {
  int n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".part") ++n;
  return n;
}

class SnapshotFaults : public ViewerTest {
 protected:
  SnapshotFaults() {
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    StartServers();
    Attach(kCamera);
  }
  // A snapshot request and one frame; true when the frame showed.
  bool SnapshotOf(const std::string& frame) {
    form->btnSnapshotClick();
    const int shown = view.picturesShown;
    Frame(frame, kCamera);
    return view.picturesShown > shown && view.panels[0] != "Frame Error";
  }

  std::filesystem::path pictures = home / "Bilder" / "Pavorik";
};

// The program's own folder when it can be written, as before; the pictures folder
// when it cannot, with the same status text.
TEST_F(SnapshotFaults, BesideTheProgramOrInThePicturesFolder) {
  const std::string first = MakeJpeg(64, 48);
  ASSERT_TRUE(SnapshotOf(first));
  EXPECT_EQ(ReadFile(folder / kSnapshotName), first);
  EXPECT_FALSE(std::filesystem::exists(pictures));

  // Installed: the folder is not there for this user to write (root writes anywhere, so
  // a folder that is gone stands for it; a plain user also tries one without permission).
  std::vector<std::filesystem::path> unwritable = {folder / "gone"};
  if (::geteuid() != 0) {
    const auto locked = folder / "locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    unwritable.push_back(locked);
  }
  for (const auto& exeFolder : unwritable) {
    SCOPED_TRACE(exeFolder);
    std::filesystem::remove_all(pictures);
    application->exeName = (exeFolder / "pavorik").string();
    const std::string frame = MakeJpeg(64, 48, 80, 7);
    EXPECT_TRUE(SnapshotOf(frame));
    EXPECT_EQ(ReadFile(pictures / kSnapshotName), frame);
    EXPECT_EQ(view.panels[1], "Snapshot taken: " + kSnapshotName);
    EXPECT_FALSE(form->SnapshotPending);
    EXPECT_EQ(PartialFiles(pictures), 0);
  }
  if (::geteuid() != 0) std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
  EXPECT_TRUE(application->exceptions.empty());
}

TEST_F(SnapshotFaults, NeitherFolderCanBeWritten) {
  const std::string frame = MakeJpeg(64, 48);
  application->exeName = (folder / "gone" / "pavorik").string();
  // A file where the pictures folder should be: no folder can be made there, not even by root.
  std::filesystem::create_directories(home);
  std::ofstream(home / "Bilder") << "not a folder";
  EXPECT_FALSE(SnapshotOf(frame));
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  Frame(frame, kCamera);  // every following frame tries again
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  // Room again: the next frame is saved and shown, and the request is done.
  std::filesystem::remove(home / "Bilder");
  Frame(frame, kCamera);
  EXPECT_EQ(view.panels[0], std::string("ESP connected: ") + kCamera);
  EXPECT_FALSE(form->SnapshotPending);
  EXPECT_EQ(ReadFile(pictures / kSnapshotName), frame);
  EXPECT_TRUE(application->exceptions.empty());
}

// The pictures folder as xdg-user-dir names it, for the forms user-dirs.dirs takes.
TEST(UserPicturesFolder, FollowsUserDirsOrFallsBackToHome) {
  const auto root = std::filesystem::temp_directory_path() / ("pavorik-userdirs-" + std::to_string(::getpid()));
  const std::string home = (root / "home").string();
  const std::string config = (root / "config").string();
  struct Case {
    const char* dirsFile;  // null: no file
    bool relativeConfigHome;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, false, home},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, home + "/Bilder"},
      {"# XDG_PICTURES_DIR=\"/old\"\nXDG_PICTURES_DIR=\"/srv/pics\"\n", false, "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", false, home},
      {"XDG_PICTURES_DIR=\"Bilder\"\n", false, home},         // relative: not valid
      {"XDG_PICTURES_DIR=\"$HOMEX/Bilder\"\n", false, home},  // not $HOME
      {"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", false, "/b"},
      {"XDG_PICTURES_DIR=\"/srv/pics\"\n", true, "/srv/pics"},  // a relative XDG_CONFIG_HOME means ~/.config
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirsFile ? c.dirsFile : "(no file)");
    std::filesystem::remove_all(root);
    const std::string dirsFolder = c.relativeConfigHome ? home + "/.config" : config;
    if (c.dirsFile) {
      std::filesystem::create_directories(dirsFolder);
      std::ofstream(dirsFolder + "/user-dirs.dirs") << c.dirsFile;
    }
    const std::map<std::string, const char*> env = {
        {"HOME", home.c_str()}, {"XDG_CONFIG_HOME", c.relativeConfigHome ? "config" : config.c_str()}};
    const auto lookup = [&env](const char* name) -> const char* {
      const auto it = env.find(name);
      return it == env.end() ? nullptr : it->second;
    };
    EXPECT_EQ(UserPicturesFolder(lookup), std::filesystem::path(c.expected));
  }
  std::filesystem::remove_all(root);
}

// A 64 KiB disk of its own (tmpfs; needs the right to mount, skipped without it).
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path where) : path_(std::move(where)) {
    std::filesystem::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() { return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

TEST_F(SnapshotFaults, DiskFullAndDiskReadOnly) {
  SmallDisk disk(folder / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  application->exeName = (disk.Path() / "Pavorik.exe").string();

  const std::string small = MakeJpeg(64, 48);
  ASSERT_TRUE(SnapshotOf(small));
  ASSERT_EQ(ReadFile(disk.Path() / kSnapshotName), small);

  // Fill the disk to about 8 KiB short, then a frame of 40,000 bytes in the same second:
  // the snapshot cannot be written and the earlier one of that name stays whole.
  {
    std::ofstream filler(disk.Path() / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 13; ++i) filler.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  std::string big = MakeJpeg(320, 240, 95);
  big.resize(40'000, '\0');  // bytes after the picture's end do no harm to the decoder
  EXPECT_FALSE(SnapshotOf(big));
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  EXPECT_EQ(ReadFile(disk.Path() / kSnapshotName), small);
  EXPECT_EQ(PartialFiles(disk.Path()), 0);
  Frame(big, kCamera);
  EXPECT_EQ(view.panels[0], "Frame Error");

  // Room again: the pending request is served by the next frame.
  std::filesystem::remove(disk.Path() / "filler");
  Frame(big, kCamera);
  EXPECT_EQ(view.panels[0], std::string("ESP connected: ") + kCamera);
  EXPECT_FALSE(form->SnapshotPending);
  EXPECT_EQ(ReadFile(disk.Path() / kSnapshotName), big);

  // A disk mounted read-only is a folder that cannot be written: the pictures folder
  // takes the snapshot.
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_TRUE(SnapshotOf(small));
  EXPECT_EQ(ReadFile(pictures / kSnapshotName), small);
  EXPECT_EQ(ReadFile(disk.Path() / kSnapshotName), big);
  EXPECT_TRUE(application->exceptions.empty());
}

}  // namespace
}  // namespace pavorik::testing
