/*
 * Tests how a TmxStorage is written to and read back from its stored description, a property
 * stream with a signature, the class and storage names, then named properties and a StoredItems
 * collection. Outline walks such bytes with a TPropertyReader to list property names in order, and
 * the fixture builds one storage with five items covering every compression level, file names,
 * file sizes and tags. The tests check round trips, field order, the framing of each stored data
 * block, and that display values are dropped on reading. They also check that damaged, duplicated
 * or unknown input is refused with an error while the target storage stays unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/mxstorage_description.h"
#include "storage/property_stream.h"
#include "storage_test_util.h"

namespace pavorik {
namespace {

using test::AddItem;
using test::Bytes;
using test::Pattern;
using test::StreamBytes;
using test::ToBytes;

// The property names of a description in the order they stand, items as "i.Name".
std::vector<std::string> Outline(const Bytes& description) {
  std::vector<std::string> names;
  // After the signature come two short strings, the class name and then the storage name, both
  // listed as if they were properties.
  TPropertyReader r(description);
  r.ReadSignature();
  names.push_back(r.ReadShortString());
  names.push_back(r.ReadShortString());
  // Reads one value of whatever type NextValue reports and discards it, so only names reach the
  // list. Any other type fails the test; FAIL returns from this lambda only, and the walk then
  // goes on.
  auto skip = [&r](auto& self) -> void {
    switch (r.NextValue()) {
      case TValueType::vaInt8:
      case TValueType::vaInt16:
      case TValueType::vaInt32:
      case TValueType::vaInt64: r.ReadInteger(); break;
      case TValueType::vaString: r.ReadString(); break;
      case TValueType::vaIdent: r.ReadIdent(); break;
      case TValueType::vaBinary: r.ReadBinary(); break;
      default: FAIL() << "unexpected value"; (void)self;
    }
  };
  while (!r.EndOfList()) {
    const std::string prop = r.ReadPropName();
    names.push_back(prop);
    // StoredItems holds a list of property lists, one per item, so each name gets the item's index
    // as a prefix, e.g. "2.FileName".
    if (prop == "StoredItems") {
      r.ReadCollectionStart();
      for (int i = 0; !r.EndOfList(); ++i) {
        r.ReadListBegin();
        while (!r.EndOfList()) {
          names.push_back(std::to_string(i) + "." + r.ReadPropName());
          skip(skip);
        }
        r.ReadListEnd();
      }
      r.ReadListEnd();
    } else {
      skip(skip);
    }
  }
  // Closes the top-level list, then reads the stream's end marker.
  r.ReadListEnd();
  r.ReadEnd();
  return names;
}

class DescriptionTest : public ::testing::Test {
 protected:
  // FileName and FileSize are set between BeginLoading and Loaded, as a reader of a description
  // would set them.
  void SetUp() override {
    storage.SetName("mxStorage1");
    AddItem(storage, "cam_wallpaper", Pattern(9000, 3)).SetTag(0);
    AddItem(storage, "fast", Pattern(700, 4), TCompressionLevel::clFastest).SetTag(-5);
    AddItem(storage, "raw", ToBytes("raw bytes"), TCompressionLevel::clNone).SetTag(100000);
    AddItem(storage, "max", Pattern(70, 5), TCompressionLevel::clMax);
    // This item has no data, so the description writes no StoredItem for it; FieldsStandInOrder
    // checks that.
    storage.StoredItems().Add();  // empty, automatic name
    storage.BeginLoading();
    storage.StoredItems().Items(0).SetFileName("cam_wallpaper.jpg");
    storage.StoredItems().Items(2).SetFileName("raw.bin");
    storage.StoredItems().Items(2).SetFileSize(9);
    storage.Loaded();
  }
  TmxStorage storage;
};

// Writing and reading back gives the same stored bytes, names, file names, file sizes,
// levels and tags; nothing is decompressed on the way.
TEST_F(DescriptionTest, RoundTripKeepsEveryItem) {
  const Bytes description = StorageDescriptionBytes(storage);
  TmxStorage back;
  std::string error;
  ASSERT_TRUE(ReadStorageDescription(description, back, &error)) << error;
  EXPECT_EQ(back.Name(), "mxStorage1");
  EXPECT_FALSE(back.Loading());
  ASSERT_EQ(back.StoredItems().Count(), storage.StoredItems().Count());
  for (int i = 0; i < storage.StoredItems().Count(); ++i) {
    const TmxStoredItem& a = storage.StoredItems().Items(i);
    const TmxStoredItem& b = back.StoredItems().Items(i);
    EXPECT_EQ(b.Name(), a.Name());
    EXPECT_EQ(b.FileName(), a.FileName());
    EXPECT_EQ(b.FileSize(), a.FileSize());
    EXPECT_EQ(b.Compression(), a.Compression());
    EXPECT_EQ(b.Tag(), a.Tag());
    EXPECT_EQ(StreamBytes(b.Data()), StreamBytes(a.Data())) << a.Name();
  }
  EXPECT_EQ(back.Size(), storage.Size());
  EXPECT_EQ(back.Ratio(), storage.Ratio());
  EXPECT_TRUE(StreamBytes(back.StoredItems().Items(0).AsStream()) == Pattern(9000, 3));
  // A second write of the same storage must give exactly the same bytes.
  EXPECT_EQ(StorageDescriptionBytes(storage), description);  // writing changes nothing
}

// The fields stand in their fixed order; Compression only when not clDefault, Name and
// FileName only when set, StoredItem only when there is data.
TEST_F(DescriptionTest, FieldsStandInOrder) {
  // Items 0 and 4 keep the default level, so they have no Compression. Items 1, 3 and 4 were given
  // no file name, so they have no FileName. Item 4 has no StoredItem because it holds no data.
  const std::vector<std::string> expected = {
      "TmxStorage",    "mxStorage1", "OriginalSize", "Ratio",      "Size",    "StoredItems",  "0.Tag",
      "0.Name",        "0.FileName", "0.FileSize",   "0.Size",     "0.Ratio", "0.StoredItem", "1.Compression",
      "1.Tag",         "1.Name",     "1.FileSize",   "1.Size",     "1.Ratio", "1.StoredItem", "2.Compression",
      "2.Tag",         "2.Name",     "2.FileName",   "2.FileSize", "2.Size",  "2.Ratio",      "2.StoredItem",
      "3.Compression", "3.Tag",      "3.Name",       "3.FileSize", "3.Size",  "3.Ratio",      "3.StoredItem",
      "4.Tag",         "4.Name",     "4.FileSize",   "4.Size",     "4.Ratio", "Version"};
  EXPECT_EQ(Outline(StorageDescriptionBytes(storage)), expected);
}

// The block is framed by tag 10 and the count N + 4, then holds N and the stored bytes.
TEST_F(DescriptionTest, StoredItemBlockFraming) {
  const Bytes description = StorageDescriptionBytes(storage);
  const TmxStoredItem& item = storage.StoredItems().Items(0);
  const Bytes stored = StreamBytes(item.Data());
  const auto n = static_cast<std::uint32_t>(stored.size());
  // Both counts are written little-endian. For a 100-byte stored block this gives 10, then
  // 104,0,0,0, then 100,0,0,0, then the 100 bytes.
  Bytes expected = {10};
  for (std::uint32_t v : {n + 4, n}) {
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  expected.insert(expected.end(), stored.begin(), stored.end());
  const std::string text(description.begin(), description.end());
  // The name is stored after its length byte 10, so the block starts 11 bytes on. The first match
  // belongs to item 0, the first item with data.
  const std::size_t at = text.find("\x0aStoredItem");
  ASSERT_NE(at, std::string::npos);
  const Bytes block(description.begin() + static_cast<long>(at + 11),
                    description.begin() + static_cast<long>(at + 11 + expected.size()));
  EXPECT_EQ(block, expected);
  EXPECT_EQ(stored[0], 0x78);
  EXPECT_EQ(stored[1], 0x9C);
}

// Size, Ratio, OriginalSize and Version read from a description are thrown away; the
// live values are computed.
TEST(Description, DisplayValuesAreIgnored) {
  // Built by hand with display values that differ from the real ones, plus an OnAfterExtract
  // identifier that the reader must accept.
  TMemoryStream out;
  TPropertyWriter w(out);
  w.WriteSignature();
  w.WriteShortString("TmxStorage");
  w.WriteShortString("s");
  w.WritePropName("OriginalSize");
  w.WriteInteger(123456789);
  w.WritePropName("Ratio");
  w.WriteString("1.00%");
  w.WritePropName("Version");
  w.WriteString("9.99");
  w.WritePropName("OnAfterExtract");
  w.WriteIdent("SomeHandler");
  w.WritePropName("StoredItems");
  w.WriteCollectionStart();
  w.WriteListBegin();
  w.WritePropName("Name");
  w.WriteString("x");
  w.WritePropName("Size");
  w.WriteInteger(77777);
  w.WritePropName("Ratio");
  w.WriteString("5.00%");
  w.WritePropName("StoredItem");
  w.WriteBinary([](TStream& s) {
    // The inner count 3 is followed by three bytes. Because Compression is clNone, these bytes are
    // the item's contents as they stand.
    const std::uint8_t block[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    s.WriteBuffer(block, sizeof block);
  });
  w.WritePropName("Compression");
  w.WriteIdent("clNone");
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteListEnd();
  TmxStorage storage;
  std::string error;
  ASSERT_TRUE(ReadStorageDescription(StreamBytes(out), storage, &error)) << error;
  const TmxStoredItem& item = storage.StoredItems().Items(0);
  // The size comes from the block that was read (3), not from the 77777 written as Size.
  EXPECT_EQ(item.Size(), 3);
  EXPECT_EQ(item.Ratio(), "100%");
  EXPECT_EQ(storage.OriginalSize(), 0);
  // This is the live version, not the "9.99" written into the description.
  EXPECT_EQ(storage.Version(), "1.21");
  EXPECT_EQ(StreamBytes(storage.StoredItems().Items(0).AsStream()), ToBytes("abc"));
}

// A description that is cut anywhere, has a wrong count or tag, or asks for more than it
// holds fails with a clear error and leaves the storage as it was.
TEST_F(DescriptionTest, BadDescriptionsFailAndChangeNothing) {
  const Bytes good = StorageDescriptionBytes(storage);
  TmxStorage target;
  AddItem(target, "keep", ToBytes("kept"));
  auto expectFails = [&](const Bytes& bad, const std::string& message, const std::string& what) {
    std::string error;
    EXPECT_FALSE(ReadStorageDescription(bad, target, &error)) << what;
    EXPECT_NE(error.find(message), std::string::npos) << what << ": " << error;
    ASSERT_EQ(target.StoredItems().Count(), 1);
    EXPECT_EQ(target.StoredItems().Items(0).Name(), "keep");
  };
  // Every prefix is shorter than the whole description. Each length up to 400 is tried, then every
  // 97th, so the test stays fast on a long description.
  for (std::size_t len = 0; len < good.size(); len += (len < 400 ? 1 : 97)) {
    expectFails(Bytes(good.begin(), good.begin() + static_cast<long>(len)),
                "Stored description:", "cut at " + std::to_string(len));
  }

  const std::string text(good.begin(), good.end());
  // From this offset, bytes 1 to 4 are the outer count and bytes 5 to 8 the inner one.
  const std::size_t block = text.find("\x0aStoredItem") + 11;  // at the tag byte
  Bytes wrongInner = good;
  // Flipping the low bit of the inner count's lowest byte makes it differ from the outer count
  // minus 4.
  wrongInner[block + 5] ^= 0x01;  // N no longer count - 4
  expectFails(wrongInner, "wrong count", "inner count");
  Bytes hugeOuter = good;
  // Read little-endian, the outer count is 0x7FFFFFF0, far more than the bytes that follow. The
  // reader must report the block as cut short.
  hugeOuter[block + 1] = 0xF0;
  hugeOuter[block + 2] = 0xFF;
  hugeOuter[block + 3] = 0xFF;
  hugeOuter[block + 4] = 0x7F;  // 2 GiB asked for
  expectFails(hugeOuter, "cut short", "hostile count");
  Bytes wrongTag = good;
  wrongTag[block] = static_cast<std::uint8_t>(TValueType::vaString);
  expectFails(wrongTag, "Binary value expected", "tag");
  Bytes trailing = good;
  trailing.push_back(0);
  expectFails(trailing, "after the description", "trailing byte");
  Bytes signature = good;
  signature[0] = 'X';
  expectFails(signature, "Not a stored description", "signature");
  Bytes unknown = good;
  // The first match is item 0's Tag name with its length byte 3. Changing 'T' gives a property
  // name the reader does not know.
  const std::size_t tagName = text.find("\x03Tag");
  unknown[tagName + 1] = 'X';
  expectFails(unknown, "Unknown property \"Xag\"", "unknown property");
}

TEST(Description, DuplicateNamesAndUnknownLevelsAreRefused) {
  // Writes two items with the same level. The first is always named FlashON, and the second name
  // and the level are chosen by the caller.
  auto describe = [](const std::string& second, const std::string& level) {
    TMemoryStream out;
    TPropertyWriter w(out);
    w.WriteSignature();
    w.WriteShortString("TmxStorage");
    w.WriteShortString("s");
    w.WritePropName("StoredItems");
    w.WriteCollectionStart();
    for (const std::string& name : {std::string("FlashON"), second}) {
      w.WriteListBegin();
      w.WritePropName("Compression");
      w.WriteIdent(level);
      w.WritePropName("Name");
      w.WriteString(name);
      w.WriteListEnd();
    }
    w.WriteListEnd();
    w.WriteListEnd();
    return StreamBytes(out);
  };
  TmxStorage storage;
  std::string error;
  // "flashON" differs from "FlashON" only in case, yet it is refused, so names are compared
  // without regard to case.
  EXPECT_FALSE(ReadStorageDescription(describe("flashON", "clMax"), storage, &error));
  EXPECT_NE(error.find("Duplicated stored item name"), std::string::npos) << error;
  EXPECT_FALSE(ReadStorageDescription(describe("other", "clBest"), storage, &error));
  EXPECT_NE(error.find("Unknown compression level \"clBest\""), std::string::npos) << error;
  // After two refusals the same storage still accepts a valid description, and the level of the
  // second item is read.
  ASSERT_TRUE(ReadStorageDescription(describe("other", "clFastest"), storage, &error)) << error;
  EXPECT_EQ(storage.StoredItems().Items(1).Compression(), TCompressionLevel::clFastest);
}

}  // namespace
}  // namespace pavorik
