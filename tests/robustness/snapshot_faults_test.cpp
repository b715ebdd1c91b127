// Snapshots that cannot be written: the program's folder gone, a full disk and a disk
// mounted read-only. The frame is then not shown, "Frame Error" shows, the request
// stays pending, and no cut-off file is left; the next frame that can be saved is.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
};

TEST_F(SnapshotFaults, ProgramFolderThatCannotBeWritten) {
  const std::string frame = MakeJpeg(64, 48);
  // Permissions do not stop root, so the folder is taken away instead; as a plain user
  // a folder without write permission is tried too.
  application->exeName = (folder / "gone" / "Pavorik.exe").string();
  EXPECT_FALSE(SnapshotOf(frame));
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  Frame(frame, kCamera);  // every following frame tries again
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  if (::geteuid() != 0) {
    const auto locked = folder / "locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    application->exeName = (locked / "Pavorik.exe").string();
    EXPECT_FALSE(SnapshotOf(frame));
    EXPECT_TRUE(form->SnapshotPending);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  }
  // Writable again: the next frame is saved and shown, and the request is done.
  application->exeName = (folder / "Pavorik.exe").string();
  Frame(frame, kCamera);
  EXPECT_EQ(view.panels[0], std::string("ESP connected: ") + kCamera);
  EXPECT_FALSE(form->SnapshotPending);
  EXPECT_EQ(ReadFile(folder / kSnapshotName), frame);
  EXPECT_TRUE(application->exceptions.empty());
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

  // A disk mounted read-only.
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_FALSE(SnapshotOf(small));
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  EXPECT_EQ(ReadFile(disk.Path() / kSnapshotName), big);
  EXPECT_TRUE(application->exceptions.empty());
}

}  // namespace
}  // namespace pavorik::testing
