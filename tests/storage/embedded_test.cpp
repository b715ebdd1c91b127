// The program's own store mxStorage1, as compiled in, and the mxpack tool over it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "resources/embedded_storage.h"
#include "storage/mxstorage.h"
#include "storage_test_util.h"
#include "test_frames.h"

namespace pavorik {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::StreamBytes;

// Folder holding the original picture files, set at build time; every item is checked byte for
// byte against the file of the same name here.
const std::filesystem::path kStoredDir = PAVORIK_STORED_DIR;

struct Expected {
  const char* name;
  const char* file;
};
// Order matters: entry i is compared with stored item i, both in the fixture tests and against the
// lines of the mxpack listing.
constexpr std::array<Expected, 6> kItems = {{{"cam_wallpaper", "cam_wallpaper.jpg"},
                                             {"FlashOFF", "FlashOFF.bmp"},
                                             {"FlashON", "FlashON.bmp"},
                                             {"GRAYSCALE_OFF", "GRAYSCALE_OFF.bmp"},
                                             {"GRAYSCALE_ON", "GRAYSCALE_ON.bmp"},
                                             {"cam_wallpaper_reboot", "cam_wallpaper_reboot.jpg"}}};

class EmbeddedStore : public ::testing::Test {
 protected:
  // Each test loads a fresh copy of the compiled-in store, so one test decompressing items in
  // place through AsStream does not change what the next test sees.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadEmbeddedStorage(storage, &error)) << error;
  }
  TmxStorage storage;
};

// Reads a little-endian 32-bit value at byte offset at, e.g. bytes 36 00 00 00 give 54; the caller
// keeps at+3 inside the stream, which the glyph test ensures by checking Size > 54 first.
std::uint32_t U32(const TMemoryStream& s, std::size_t at) {
  const auto b = s.Bytes();
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Six items in order, all at clDefault with Tag 0, each the packed picture file.
TEST_F(EmbeddedStore, HoldsTheSixPicturesInOrder) {
  EXPECT_EQ(storage.Name(), "mxStorage1");
  EXPECT_EQ(storage.Version(), "1.21");
  ASSERT_EQ(storage.StoredItems().Count(), 6);
  std::int64_t raw = 0;
  for (std::size_t i = 0; i < kItems.size(); ++i) {
    const TmxStoredItem& item = storage.StoredItems().Items(static_cast<int>(i));
    const Bytes file = ReadFileBytes(kStoredDir / kItems[i].file);
    EXPECT_EQ(item.Name(), kItems[i].name);
    EXPECT_EQ(item.FileName(), kItems[i].file);
    EXPECT_EQ(item.Compression(), TCompressionLevel::clDefault);
    EXPECT_EQ(item.Tag(), 0);
    EXPECT_EQ(item.FileSize(), static_cast<std::int32_t>(file.size()));
    // 0x78 0x9C is the zlib header written at the default level, matching clDefault.
    EXPECT_EQ(item.Data().Bytes()[0], 0x78);
    EXPECT_EQ(item.Data().Bytes()[1], 0x9C);
    raw += static_cast<std::int64_t>(file.size());
  }
  // OriginalSize is the sum of the raw file sizes, while Size counts stored bytes, which are
  // smaller here because every item is compressed.
  EXPECT_EQ(storage.OriginalSize(), raw);
  EXPECT_LT(storage.Size(), raw);
}

// AsStream of cam_wallpaper is a 640x480 JPEG of FileSize bytes; the item is raw from then
// on and the store's Size grows by what decompression added.
TEST_F(EmbeddedStore, WallpaperDecodesAsJpeg) {
  TmxStoredItem* item = storage.ItemByName("cam_wallpaper");
  ASSERT_NE(item, nullptr);
  const std::int64_t before = storage.Size();
  // Taken before AsStream, because AsStream replaces the stored bytes with the raw content and
  // Size changes with it.
  const std::int32_t stored = item->Size();
  TMemoryStream& s = item->AsStream();
  EXPECT_EQ(s.Position(), 0);
  ASSERT_EQ(s.Size(), item->FileSize());
  // 0xFF 0xD8 is the JPEG start-of-image marker.
  EXPECT_EQ(s.Bytes()[0], 0xFF);
  EXPECT_EQ(s.Bytes()[1], 0xD8);
  EXPECT_EQ(StreamBytes(s), ReadFileBytes(kStoredDir / "cam_wallpaper.jpg"));

  EXPECT_EQ(testing::DecodedSize({reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size())}),
            (std::pair{640, 480}));

  EXPECT_EQ(item->Size(), item->FileSize());
  EXPECT_EQ(item->Ratio(), "100.00%");
  // The store's Size follows the item's: it grows by the raw size minus the old stored size.
  EXPECT_EQ(storage.Size(), before + item->FileSize() - stored);
  // A second call hands back the same stream object rather than decoding again.
  EXPECT_EQ(&item->AsStream(), &s);
}

// The four glyphs are uncompressed BMPs with the 40-byte info header, of their sizes and
// bit depths.
TEST_F(EmbeddedStore, GlyphsAreBitmaps) {
  struct Glyph {
    const char* name;
    std::uint32_t width, height, bits;
  } glyphs[] = {
      {"flashon", 32, 33, 24}, {"FlashOFF", 32, 33, 24}, {"GRAYSCALE_OFF", 32, 32, 16}, {"grayscale_on", 32, 32, 24}};
  for (const Glyph& g : glyphs) {
    TmxStoredItem* item = storage.ItemByName(g.name);
    ASSERT_NE(item, nullptr) << g.name;
    const TMemoryStream& s = item->AsStream();
    // 54 bytes are the 14-byte file header plus the 40-byte info header.
    ASSERT_GT(s.Size(), 54);
    EXPECT_EQ(s.Size(), item->FileSize());
    EXPECT_EQ(s.Bytes()[0], 'B');
    EXPECT_EQ(s.Bytes()[1], 'M');
    // Offset 2 of the file header holds the whole file size.
    EXPECT_EQ(U32(s, 2), static_cast<std::uint32_t>(s.Size()));
    EXPECT_EQ(U32(s, 14), 40u) << g.name;
    EXPECT_EQ(U32(s, 18), g.width) << g.name;
    EXPECT_EQ(U32(s, 22), g.height) << g.name;
    // The bit count is a 16-bit field at offset 28; the mask drops the two bytes of the following
    // field that U32 also reads.
    EXPECT_EQ(U32(s, 28) & 0xFFFF, g.bits) << g.name;
    EXPECT_EQ(U32(s, 30), 0u) << g.name;  // no compression
    // Rows are padded to a multiple of 4 bytes; for 32x33 at 24 bits a row is 96 bytes, so the
    // file is 54 + 96*33 = 3222 bytes.
    const std::uint32_t row = ((g.width * g.bits / 8) + 3) & ~3u;
    EXPECT_EQ(static_cast<std::uint32_t>(s.Size()), 54 + row * g.height) << g.name;
  }
  TmxStoredItem* flash = storage.ItemByName("FlashON");
  // Only the letter case differs from the current name, so the rename is not applied.
  flash->SetName("flashon");
  EXPECT_EQ(flash->Name(), "FlashON");
  EXPECT_THROW(storage.ItemByName("FlashOFF")->SetName("FLASHON"), EmxStorageError);
}

#ifndef _WIN32
// The tool runs through a POSIX shell; the Windows build tests the store only.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Returns everything the command wrote to stdout; when popen fails, status is left untouched,
// which is why callers preset it to -1.
std::string RunTool(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// mxpack lists the built description and extracts every picture unchanged.
TEST(Mxpack, ListsAndExtractsTheBuiltDescription) {
  int status = -1;
  const std::string list = RunTool(Quote(PAVORIK_MXPACK) + " list " + Quote(PAVORIK_STORAGE_DESCRIPTION), &status);
  EXPECT_EQ(status, 0);
  TmxStorage storage;
  std::string error;
  ASSERT_TRUE(LoadEmbeddedStorage(storage, &error)) << error;
  std::vector<std::string> lines;
  // Splits the output on newlines; any text after the last newline is dropped.
  for (std::size_t at = 0, nl; (nl = list.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(list.substr(at, nl - at));
  }
  ASSERT_EQ(lines.size(), 6u) << list;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TmxStoredItem& item = storage.StoredItems().Items(static_cast<int>(i));
    char name[64], file[64], ratio[32];
    int raw = 0, stored = 0;
    // Each line holds name, file name, raw size, stored size and ratio; the field widths leave
    // room for the terminating NUL.
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%63s %63s %d %d %31s", name, file, &raw, &stored, ratio), 5) << lines[i];
    EXPECT_EQ(std::string(name), kItems[i].name);
    EXPECT_EQ(std::string(file), kItems[i].file);
    // Compared with the compiled-in store, so the description the tool reads and the embedded
    // store must agree.
    EXPECT_EQ(raw, item.FileSize());
    EXPECT_EQ(stored, item.Size());
    EXPECT_EQ(std::string(ratio), item.Ratio());
  }

  test::TempFolder dir;
  // The "out" folder does not exist yet, so extract must create it.
  const std::string extracted = RunTool(Quote(PAVORIK_MXPACK) + " extract " + Quote(PAVORIK_STORAGE_DESCRIPTION) + " " +
                                            Quote((dir.path() / "out").string()),
                                        &status);
  EXPECT_EQ(status, 0) << extracted;
  for (const Expected& e : kItems) {
    EXPECT_EQ(ReadFileBytes(dir.path() / "out" / e.file), ReadFileBytes(kStoredDir / e.file)) << e.file;
  }
  // A picture file is not a description, so the tool must exit with a failure; its error text is
  // discarded.
  RunTool(Quote(PAVORIK_MXPACK) + " list " + Quote((kStoredDir / "FlashON.bmp").string()) + " 2>/dev/null", &status);
  EXPECT_NE(status, 0);
}
#endif

}  // namespace
}  // namespace pavorik
