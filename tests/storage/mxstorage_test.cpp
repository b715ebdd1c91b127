#include "storage/mxstorage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <locale>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "storage/mxstorage_description.h"
#include "storage_test_util.h"

namespace pavorik {
namespace {

using test::AddItem;
using test::Bytes;
using test::MemoryOf;
using test::Pattern;
using test::SetStored;
using test::StreamBytes;
using test::TempFolder;
using test::ToBytes;

// zlib's one-shot decompression of a stored form: the 4-byte raw size, then the content.
Bytes Inflate(const Bytes& stored, std::size_t expected) {
  Bytes out(expected + 4);
  uLongf len = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &len, stored.data(), static_cast<uLong>(stored.size())), Z_OK);
  out.resize(len);
  return out;
}

Bytes WithRawSize(const Bytes& content) {
  Bytes b(4);
  const auto n = static_cast<std::uint32_t>(content.size());
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

// Records the events of an item in the order they come.
struct EventLog {
  std::vector<std::string> events;
  void Attach(TmxStoredItem& item) {
    item.SetOnBeforeLoad(
        [this](TmxStoredItem&, TStream& s) { events.push_back("BeforeLoad@" + std::to_string(s.Position())); });
    item.SetOnAfterLoad([this](TObject*) { events.push_back("AfterLoad"); });
    item.SetOnBeforeSave([this](TmxStoredItem&, TStream&) { events.push_back("BeforeSave"); });
    item.SetOnAfterSave([this](TObject*) { events.push_back("AfterSave"); });
  }
};

// Each level writes one zlib stream of its own level whose content is the raw size and
// the bytes; clNone holds the bytes as they are and leaves FileSize alone.
TEST(TmxStoredItem, LoadFromStreamStoresEachLevel) {
  const Bytes content = Pattern(5000);
  struct Case {
    TCompressionLevel level;
    std::uint8_t second;  // second byte of the zlib header
  } cases[] = {
      {TCompressionLevel::clFastest, 0x01}, {TCompressionLevel::clDefault, 0x9C}, {TCompressionLevel::clMax, 0xDA}};
  for (const Case& c : cases) {
    TmxStorage storage;
    TmxStoredItem& item = AddItem(storage, "x", content, c.level);
    const Bytes stored = StreamBytes(item.Data());
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0], 0x78);
    EXPECT_EQ(stored[1], c.second);
    EXPECT_EQ(Inflate(stored, content.size()), WithRawSize(content));
    EXPECT_EQ(item.FileSize(), 5000);
    EXPECT_EQ(item.Size(), static_cast<std::int32_t>(stored.size()));
    EXPECT_LT(item.Size(), 5000);
  }
  TmxStorage storage;
  TmxStoredItem& raw = AddItem(storage, "raw", content, TCompressionLevel::clNone);
  EXPECT_EQ(StreamBytes(raw.Data()), content);
  EXPECT_EQ(raw.FileSize(), 0);
}

// SaveToStream writes the raw content where the stream stands, without rewinding it.
TEST(TmxStoredItem, SaveToStreamWritesAtCurrentPosition) {
  for (auto level : {TCompressionLevel::clNone, TCompressionLevel::clDefault}) {
    TmxStorage storage;
    TmxStoredItem& item = AddItem(storage, "x", ToBytes("hello"), level);
    TMemoryStream out = MemoryOf(ToBytes("AB"));
    out.SetPosition(2);
    item.SaveToStream(&out);
    EXPECT_EQ(StreamBytes(out), ToBytes("ABhello"));
    EXPECT_EQ(out.Position(), 7);
    item.SaveToStream(nullptr);  // nothing happens
  }
}

// An empty or missing stream empties the item without events and keeps FileSize; the
// item then writes no block and reads back empty.
TEST(TmxStoredItem, EmptyLoadLeavesItemEmpty) {
  TmxStorage storage;
  storage.SetName("s");
  TmxStoredItem& item = AddItem(storage, "x", Pattern(100));
  EventLog log;
  log.Attach(item);
  TMemoryStream empty;
  item.LoadFromStream(&empty);
  EXPECT_EQ(item.Size(), 0);
  EXPECT_EQ(item.FileSize(), 100);
  item.LoadFromStream(nullptr);
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(item.HasStoredItem());

  const Bytes description = StorageDescriptionBytes(storage);
  const std::string text(description.begin(), description.end());
  EXPECT_EQ(text.find("StoredItem\x0a"), std::string::npos);
  TmxStorage back;
  std::string error;
  ASSERT_TRUE(ReadStorageDescription(description, back, &error)) << error;
  ASSERT_EQ(back.StoredItems().Count(), 1);
  EXPECT_EQ(back.StoredItems().Items(0).Size(), 0);
  EXPECT_EQ(back.StoredItems().Items(0).AsStream().Size(), 0);
}

// The first AsStream decompresses in place with save and load events; later calls give
// the same stream rewound, with no events and no work.
TEST(TmxStoredItem, AsStreamDecompressesOnceInPlace) {
  TmxStorage storage;
  const Bytes content = Pattern(20000);
  TmxStoredItem& item = AddItem(storage, "x", content);
  const std::int64_t storedTotal = storage.Size();
  const std::int32_t stored = item.Size();
  EventLog log;
  log.Attach(item);

  TMemoryStream& first = item.AsStream();
  EXPECT_EQ(log.events, (std::vector<std::string>{"BeforeSave", "AfterSave", "BeforeLoad@0", "AfterLoad"}));
  EXPECT_EQ(first.Position(), 0);
  EXPECT_EQ(StreamBytes(first), content);
  EXPECT_EQ(item.Compression(), TCompressionLevel::clNone);
  EXPECT_EQ(item.Size(), 20000);
  EXPECT_EQ(item.FileSize(), 20000);
  EXPECT_EQ(item.Ratio(), "100.00%");
  EXPECT_EQ(storage.Size(), storedTotal + 20000 - stored);

  first.SetPosition(1234);
  log.events.clear();
  TMemoryStream& second = item.AsStream();
  EXPECT_EQ(&second, &first);
  EXPECT_EQ(second.Position(), 0);
  EXPECT_TRUE(log.events.empty());
}

// Changing the level converts the content; the same level changes nothing.
TEST(TmxStoredItem, CompressionChangeConvertsContent) {
  TmxStorage storage;
  const Bytes content = Pattern(3000);
  TmxStoredItem& item = AddItem(storage, "x", content, TCompressionLevel::clFastest);
  EventLog log;
  log.Attach(item);
  item.SetCompression(TCompressionLevel::clFastest);
  EXPECT_TRUE(log.events.empty());
  item.SetCompression(TCompressionLevel::clMax);
  EXPECT_EQ(item.Data().Bytes()[1], 0xDA);
  item.SetCompression(TCompressionLevel::clNone);
  EXPECT_EQ(StreamBytes(item.Data()), content);
  item.SetCompression(TCompressionLevel::clDefault);
  EXPECT_EQ(item.Data().Bytes()[1], 0x9C);
  EXPECT_EQ(StreamBytes(item.AsStream()), content);
  EXPECT_EQ(item.FileSize(), 3000);
}

// While the storage loads, FileName, FileSize and Compression are taken as they come;
// afterwards FileName and FileSize ignore assignments.
TEST(TmxStoredItem, LoadingStateGuardsFileFields) {
  TmxStorage storage;
  TmxStoredItem& item = AddItem(storage, "x", ToBytes("abc"));
  const Bytes stored = StreamBytes(item.Data());
  item.SetFileName("a.bin");
  item.SetFileSize(99);
  EXPECT_EQ(item.FileName(), "");
  EXPECT_EQ(item.FileSize(), 3);

  storage.BeginLoading();
  item.SetFileName("a.bin");
  item.SetFileSize(99);
  item.SetCompression(TCompressionLevel::clNone);  // only recorded
  storage.Loaded();
  EXPECT_EQ(item.FileName(), "a.bin");
  EXPECT_EQ(item.FileSize(), 99);
  EXPECT_EQ(item.Compression(), TCompressionLevel::clNone);
  EXPECT_EQ(StreamBytes(item.Data()), stored);
}

TEST(TmxStoredItems, AddFillsTheLowestFreeAutomaticName) {
  TmxStorage storage;
  TmxStoredItems& items = storage.StoredItems();
  EXPECT_EQ(items.Add().Name(), "mxStoredItem1");
  EXPECT_EQ(items.Add().Name(), "mxStoredItem2");
  items.Items(1).SetName("MXSTOREDITEM3");
  EXPECT_EQ(items.Add().Name(), "mxStoredItem2");
  EXPECT_EQ(items.Add().Name(), "mxStoredItem4");
  EXPECT_EQ(items.Items(0).Index(), 0);
  EXPECT_EQ(items.Items(3).Index(), 3);
}

// A name that another item has in any letter case is refused; a change of letter case
// alone is not applied.
TEST(TmxStoredItem, NamesStayUniqueIgnoringCase) {
  TmxStorage storage;
  TmxStoredItem& a = AddItem(storage, "FlashON", ToBytes("a"));
  TmxStoredItem& b = AddItem(storage, "Łódź", ToBytes("b"));
  TmxStoredItem& c = storage.StoredItems().Add();
  for (const char* taken : {"FlashON", "flashon", "FLASHON", "łÓDŹ", "ŁÓDŹ"}) {
    try {
      c.SetName(taken);
      ADD_FAILURE() << taken << " was accepted";
    } catch (const EmxStorageError& e) {
      EXPECT_STREQ(e.what(), "Duplicated stored item name");
    }
    EXPECT_EQ(c.Name(), "mxStoredItem1");  // the first two were renamed
  }
  a.SetName("flashon");
  EXPECT_EQ(a.Name(), "FlashON");
  b.SetName("Lodz");
  EXPECT_EQ(b.Name(), "Lodz");
  EXPECT_EQ(storage.StoredItems().GetAttrCount(), 1);
  EXPECT_EQ(storage.StoredItems().GetAttr(0), "Name");
  EXPECT_EQ(storage.StoredItems().GetAttr(1), "");
  EXPECT_EQ(storage.StoredItems().GetItemAttr(0, 1), "Lodz");
  EXPECT_EQ(storage.StoredItems().GetItemAttr(1, 1), "");
}

TEST(TmxStorage, LookupsAndIndexErrors) {
  TmxStorage storage;
  AddItem(storage, "FlashON", ToBytes("a"));
  AddItem(storage, "cam_wallpaper", ToBytes("b"));
  EXPECT_EQ(storage.ItemByName("flashon"), &storage.StoredItems().Items(0));
  EXPECT_EQ(storage.ItemByName("CAM_WALLPAPER"), &storage.StoredItems().Items(1));
  EXPECT_EQ(storage.ItemByName("missing"), nullptr);
  EXPECT_EQ(storage.ItemByFileName(""), &storage.StoredItems().Items(0));  // first match wins
  EXPECT_EQ(storage.ItemByFileName("x.bmp"), nullptr);
  EXPECT_EQ(storage.ItemByIndex(1), &storage.StoredItems().Items(1));
  EXPECT_EQ(storage.ItemByIndex(2), nullptr);
  EXPECT_EQ(storage.StoredItem(5), nullptr);
  EXPECT_THROW(storage.ItemByIndex(-1), EListError);
  EXPECT_THROW(storage.StoredItems().Items(2), EListError);
  EXPECT_THROW(storage.StoredItems().Items(-1), EListError);
}

struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(TmxStorage, SizesRatioAndVersionTexts) {
  TmxStorage empty;
  EXPECT_EQ(empty.Size(), 0);
  EXPECT_EQ(empty.OriginalSize(), 0);
  EXPECT_EQ(empty.Ratio(), "100%");
  EXPECT_EQ(empty.Version(), "1.21");
  EXPECT_EQ(empty.VersionNumber(), 277);
  EXPECT_TRUE(empty.ExtractTo("/nonexistent-but-unused"));

  TmxStorage storage;
  TmxStoredItem& item = storage.StoredItems().Add();
  EXPECT_EQ(item.Ratio(), "100%");  // FileSize 0
  storage.BeginLoading();
  item.SetFileSize(70729);
  storage.Loaded();
  SetStored(storage, item, Bytes(58890, 0), TCompressionLevel::clDefault);
  EXPECT_EQ(item.Ratio(), "83.26%");
  EXPECT_EQ(storage.Ratio(), "83.26%");
  EXPECT_EQ(storage.TotalSize(), 58890);
  EXPECT_EQ(storage.OriginalSize(), 70729);

  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const std::string comma = item.Ratio();
  std::locale::global(saved);
  EXPECT_EQ(comma, "83,26%");
}

// Stored data that is no zlib stream, is cut short or holds fewer bytes than it claims
// fails with a clear error; the item keeps its level and its data.
TEST(TmxStoredItem, BadStoredDataFailsAndChangesNothing) {
  const Bytes good = [] {
    TmxStorage s;
    return StreamBytes(AddItem(s, "x", Pattern(4000)).Data());
  }();
  auto deflated = [](const Bytes& content) {
    Bytes out(compressBound(static_cast<uLong>(content.size())));
    uLongf len = static_cast<uLongf>(out.size());
    compress(out.data(), &len, content.data(), static_cast<uLong>(content.size()));
    out.resize(len);
    return out;
  };
  Bytes flipped = good;
  flipped[flipped.size() - 2] ^= 0xFF;  // checksum
  Bytes claimsMore = WithRawSize(Pattern(10));
  claimsMore[0] = 200;
  Bytes longer = WithRawSize(Pattern(10));
  longer.push_back(1);
  Bytes negative = WithRawSize(Pattern(10));
  negative[3] = 0x80;
  struct Case {
    const char* what;
    Bytes stored;
    const char* message;
  } cases[] = {
      {"no zlib stream", ToBytes("this is not zlib at all"), "zlib data error"},
      {"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), "cut short"},
      {"bad checksum", flipped, "zlib data error"},
      {"fewer bytes than claimed", deflated(claimsMore), "cut short: 10 of 200 bytes"},
      {"negative count", deflated(negative), "negative raw size"},
      {"no raw size", deflated(ToBytes("ab")), "raw size is missing"},
      {"more bytes than claimed", deflated(longer), "more than its 10 bytes"},
  };
  for (Case& c : cases) {
    TmxStorage storage;
    TmxStoredItem& item = storage.StoredItems().Add();
    item.SetName("bad");
    SetStored(storage, item, c.stored, TCompressionLevel::clDefault);
    try {
      item.AsStream();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EZlibError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("\"bad\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(item.Compression(), TCompressionLevel::clDefault) << c.what;
    EXPECT_EQ(StreamBytes(item.Data()), c.stored) << c.what;
    EXPECT_THROW(item.SetCompression(TCompressionLevel::clMax), EZlibError);
    EXPECT_EQ(item.Compression(), TCompressionLevel::clDefault);
  }
}

// Stream copies and the compressor move at most 1 MiB at a time, and large content
// survives the round trip.
TEST(TmxStoredItem, CopiesMoveAtMostOneMebibyte) {
  struct Watch : TMemoryStream {
    std::size_t largest = 0;
    std::size_t Read(void* b, std::size_t n) override {
      largest = std::max(largest, n);
      return TMemoryStream::Read(b, n);
    }
    std::size_t Write(const void* b, std::size_t n) override {
      largest = std::max(largest, n);
      return TMemoryStream::Write(b, n);
    }
  };
  const Bytes content = Pattern(3 * 1024 * 1024 + 17, 7);
  for (auto level : {TCompressionLevel::clNone, TCompressionLevel::clFastest}) {
    TmxStorage storage;
    TmxStoredItem& item = storage.StoredItems().Add();
    item.SetCompression(level);
    Watch in;
    in.WriteBuffer(content.data(), content.size());
    in.largest = 0;
    item.LoadFromStream(&in);
    EXPECT_LE(in.largest, kStreamCopyChunk);
    Watch out;
    item.SaveToStream(&out);
    EXPECT_LE(out.largest, kStreamCopyChunk);
    EXPECT_TRUE(StreamBytes(out) == content);
    EXPECT_TRUE(StreamBytes(item.AsStream()) == content);
  }
}

class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddItem(storage, "one", ToBytes("first"));
    AddItem(storage, "two", ToBytes("second"), TCompressionLevel::clNone);
    AddItem(storage, "three", ToBytes("third"));
    storage.BeginLoading();
    storage.StoredItems().Items(0).SetFileName("one.txt");
    storage.StoredItems().Items(1).SetFileName("two.txt");
    storage.StoredItems().Items(2).SetFileName("three.txt");
    storage.Loaded();
    storage.SetOnAfterExtract(
        [this](TmxStorage&, const std::string& p, const std::string& f) { after.push_back(p + f); });
    storage.SetOnExtractError(
        [this](TmxStorage&, const std::string& p, const std::string& f) { errors.push_back(p + "|" + f); });
  }
  TmxStorage storage;
  TempFolder dir;
  std::vector<std::string> after;
  std::vector<std::string> errors;
};

// Every item lands in the folder, which is created with its parents.
TEST_F(ExtractTest, WritesEveryItemIntoANewFolder) {
  const std::string target = (dir.path() / "a" / "b").string();
  EXPECT_TRUE(storage.ExtractTo(target));
  EXPECT_EQ(test::ReadFileBytes(dir.path() / "a/b/one.txt"), ToBytes("first"));
  EXPECT_EQ(test::ReadFileBytes(dir.path() / "a/b/two.txt"), ToBytes("second"));
  EXPECT_EQ(test::ReadFileBytes(dir.path() / "a/b/three.txt"), ToBytes("third"));
  const std::string in = target + kPathDelim;
  EXPECT_EQ(after, (std::vector<std::string>{in + "one.txt", in + "two.txt", in + "three.txt"}));
  EXPECT_TRUE(errors.empty());
}

// An item without a file name fails alone: the error names the folder as passed and the
// item's own (empty) file name; the others are still written.
TEST_F(ExtractTest, ItemWithoutFileNameFailsAlone) {
  storage.BeginLoading();
  storage.StoredItems().Items(1).SetFileName("");
  storage.Loaded();
  const std::string target = dir.path().string();
  EXPECT_FALSE(storage.ExtractTo(target));
  EXPECT_EQ(errors, (std::vector<std::string>{target + "|"}));
  EXPECT_EQ(after.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "three.txt"));
}

// The handler may skip an item (the result stays true) or rename one for this call only.
TEST_F(ExtractTest, BeforeExtractSkipsOrRenames) {
  std::vector<std::string> seen;
  storage.SetOnBeforeExtract([&](TmxStorage&, std::string& p, std::string& f, bool& can) {
    seen.push_back(p + f);
    if (f == "two.txt") can = false;
    if (f == "three.txt") f = "renamed.txt";
  });
  const std::string target = dir.path().string() + "/";
  EXPECT_TRUE(storage.ExtractTo(target));
  EXPECT_EQ(seen, (std::vector<std::string>{target + "one.txt", target + "two.txt", target + "three.txt"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "two.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "renamed.txt"));
  EXPECT_EQ(storage.StoredItems().Items(2).FileName(), "three.txt");
}

// File names from a description cannot leave the folder; a folder that cannot be made
// is a failure, not a silent skip; an empty path is an error.
TEST_F(ExtractTest, UnsafeNamesAndMissingFoldersFail) {
  storage.BeginLoading();
  storage.StoredItems().Items(0).SetFileName("../escape.txt");
  storage.StoredItems().Items(2).SetFileName("..");
  storage.Loaded();
  const std::string target = (dir.path() / "inner").string();
  EXPECT_FALSE(storage.ExtractTo(target));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape.txt"));
  EXPECT_EQ(errors, (std::vector<std::string>{target + "|../escape.txt", target + "|.."}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "inner/two.txt"));

  errors.clear();
  std::ofstream(dir.path() / "file") << "x";
  EXPECT_FALSE(storage.ExtractTo((dir.path() / "file" / "sub").string()));
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_THROW(storage.ExtractTo(""), EmxStorageError);
}

TEST(TmxStoredItem, FilesRoundTripAndFailuresLeaveNoFile) {
  TempFolder dir;
  const auto source = dir.path() / "folder" / "pic.bmp";
  std::filesystem::create_directories(source.parent_path());
  std::ofstream(source, std::ios::binary) << "BMcontent";
  TmxStorage storage;
  TmxStoredItem& item = storage.StoredItems().Add();
  item.LoadFromFile(source.string());
  EXPECT_EQ(item.FileName(), "pic.bmp");
  EXPECT_EQ(item.FileSize(), 9);
  item.SaveToFile((dir.path() / "copy.bmp").string());
  EXPECT_EQ(test::ReadFileBytes(dir.path() / "copy.bmp"), ToBytes("BMcontent"));
  EXPECT_THROW(item.LoadFromFile((dir.path() / "missing").string()), EFOpenError);
  EXPECT_EQ(item.FileName(), "pic.bmp");

  SetStored(storage, item, ToBytes("not zlib"), TCompressionLevel::clDefault);
  EXPECT_THROW(item.SaveToFile((dir.path() / "bad.bmp").string()), EZlibError);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.bmp"));
}

// Assigning item 0 to item 1 copies the tag and the stored bytes only.
TEST(TmxStoredItems, AssigningAnItemCopiesTagAndStoredBytes) {
  TmxStorage storage;
  TmxStoredItem& a = AddItem(storage, "a", Pattern(500));
  TmxStoredItem& b = AddItem(storage, "b", ToBytes("other"));
  a.SetTag(42);
  const Bytes aStored = StreamBytes(a.Data());
  storage.StoredItems().SetItems(1, a);
  EXPECT_EQ(b.Tag(), 42);
  EXPECT_EQ(StreamBytes(b.Data()), aStored);
  EXPECT_EQ(b.Name(), "b");
  EXPECT_EQ(b.FileSize(), 5);
  EXPECT_EQ(StreamBytes(a.Data()), aStored);
  EXPECT_EQ(a.Tag(), 42);
  EXPECT_EQ(StreamBytes(b.AsStream()), Pattern(500));

  TmxStorage other;
  EXPECT_THROW(a.AssignTo(other), EConvertError);
  EXPECT_THROW(b.Assign(other), EConvertError);
}

// Assigning a collection gives one copy per item, in order, with automatic names, no file
// fields, and the bytes at the level they were stored at; the source is unchanged.
TEST(TmxStoredItems, AssigningACollectionCopiesEveryItem) {
  TmxStorage source;
  AddItem(source, "first", Pattern(300, 1)).SetTag(1);
  AddItem(source, "second", Pattern(200, 2)).SetTag(2);
  AddItem(source, "raw", ToBytes("plain"), TCompressionLevel::clNone);
  TmxStorage target;
  AddItem(target, "old", ToBytes("gone"));
  target.SetStoredItems(source.StoredItems());
  ASSERT_EQ(target.StoredItems().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TmxStoredItem& t = target.StoredItems().Items(i);
    const TmxStoredItem& s = source.StoredItems().Items(i);
    EXPECT_EQ(t.Name(), "mxStoredItem" + std::to_string(i + 1));
    EXPECT_EQ(t.Tag(), s.Tag());
    EXPECT_EQ(t.FileName(), "");
    EXPECT_EQ(t.FileSize(), 0);
    EXPECT_EQ(t.Compression(), s.Compression());
    EXPECT_EQ(StreamBytes(t.Data()), StreamBytes(s.Data()));
  }
  EXPECT_EQ(source.StoredItems().Items(0).Name(), "first");
  EXPECT_EQ(StreamBytes(target.StoredItems().Items(2).AsStream()), ToBytes("plain"));
  source.SetStoredItems(source.StoredItems());  // assigning to itself keeps everything
  EXPECT_EQ(source.StoredItems().Count(), 3);
}

// An item raises OnDestroy after it has left the collection.
TEST(TmxStoredItems, DestroyRaisesOnDestroyAfterLeaving) {
  TmxStorage storage;
  TmxStoredItem& a = AddItem(storage, "a", ToBytes("x"));
  AddItem(storage, "b", ToBytes("y"));
  int countSeen = -1;
  bool inCollection = true;
  a.SetOnDestroy([&](TObject* sender) {
    auto& item = dynamic_cast<TmxStoredItem&>(*sender);
    inCollection = item.Collection() != nullptr;
    countSeen = storage.StoredItems().Count();
  });
  storage.StoredItems().Delete(0);
  EXPECT_FALSE(inCollection);
  EXPECT_EQ(countSeen, 1);
  EXPECT_EQ(storage.StoredItems().Items(0).Name(), "b");
}

}  // namespace
}  // namespace pavorik
