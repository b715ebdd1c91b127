/*
 * Keeps named blocks of bytes in a storage component. Each TmxStoredItem holds its content in
 * FData, either raw or, when compressed, as a stream whose first four bytes give the raw size.
 * TmxStoredItems owns the items and hands out unused default names, and TmxStorage finds, totals
 * and extracts them to files. Content enters through LoadFromStream, which compresses at the
 * item's level, and leaves through SaveToStream, which decompresses and checks size and trailing
 * data. While the storage is loading, the file name, size and compression setters only record
 * their values, so stored properties apply without recompressing.
 */
#include "storage/mxstorage.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/file_names.h"
#include "storage/text.h"

namespace pavorik {

namespace {

// A name that stays inside the folder it is joined to, whatever system wrote it.
bool StaysInFolder(const std::string& name) {
  // These two would name the folder itself or its parent.
  if (name == "." || name == "..") return false;
  // The view is four characters long so that it includes the NUL, which a plain string literal
  // would stop at.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// Writes the two's-complement bits low byte first: 0x01020304 becomes 04 03 02 01, and -1 becomes
// FF FF FF FF.
void PutInt32LE(std::uint8_t* out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::int32_t GetInt32LE(const std::uint8_t* in) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
                                   (static_cast<std::uint32_t>(in[2]) << 16) |
                                   (static_cast<std::uint32_t>(in[3]) << 24));
}

}  // namespace

// ---------------------------------------------------------------- TmxStoredItem

TmxStoredItem::TmxStoredItem(TmxStoredItems* Collection) : FCollection(Collection) {}

// FCollection is cleared before the handler runs, so Index() inside the handler gives -1.
TmxStoredItem::~TmxStoredItem() {
  FData.Clear();
  FCollection = nullptr;
  if (FOnDestroy) {
    // A destructor cannot pass an error on; a failing handler must not end the program.
    try {
      FOnDestroy(this);
    } catch (...) {
    }
  }
}

int TmxStoredItem::Index() const { return FCollection == nullptr ? -1 : FCollection->IndexOf(this); }

bool TmxStoredItem::StorageLoading() const {
  return FCollection != nullptr && FCollection->Storage() != nullptr && FCollection->Storage()->Loading();
}

void TmxStoredItem::LoadFromStream(TStream* Stream) {
  // A null or empty source empties the item but leaves FFileSize as it was.
  if (Stream == nullptr || Stream->Size() <= 0) {
    FData.Clear();
    return;
  }
  Stream->SetPosition(0);
  if (FOnBeforeLoad) FOnBeforeLoad(*this, *Stream);
  // The new stored form is built aside, so a failing source leaves the item as it was.
  TMemoryStream fresh;
  // Uncompressed content keeps the previous FFileSize; only the compressed path records the raw
  // size.
  std::int32_t rawSize = FFileSize;
  const std::int64_t size = Stream->Size();
  if (FCompression != TCompressionLevel::clNone) {
    // The raw size must fit in the signed 4-byte head written below.
    if (size > std::numeric_limits<std::int32_t>::max()) {
      throw EmxStorageError("Stored item \"" + FName + "\": content of 2 GiB or more cannot be stored");
    }
    rawSize = static_cast<std::int32_t>(size);
    TCompressionStream z(FCompression, fresh);
    std::uint8_t head[4];
    PutInt32LE(head, rawSize);
    z.WriteBuffer(head, sizeof head);
    Stream->SetPosition(0);
    if (rawSize > 0) z.CopyFrom(*Stream, rawSize);
    // Finish flushes the rest of the compressed data into fresh before it is used.
    z.Finish();
  } else {
    fresh.CopyFrom(*Stream, 0);
  }
  fresh.SetPosition(0);
  // Nothing on the item changes until this swap, so an exception above leaves the old content in
  // place.
  FData.Swap(fresh);
  FFileSize = rawSize;
  if (FOnAfterLoad) FOnAfterLoad(this);
}

void TmxStoredItem::SaveToStream(TStream* Stream) {
  if (Stream == nullptr) return;
  FData.SetPosition(0);
  if (FOnBeforeSave) FOnBeforeSave(*this, *Stream);
  // An empty FData goes to the plain copy even at a compression level, and writes nothing.
  if (FCompression != TCompressionLevel::clNone && FData.Size() > 0) {
    const std::string who = "Stored item \"" + FName + "\": ";
    try {
      FData.SetPosition(0);
      TDecompressionStream z(FData);
      std::uint8_t head[4];
      if (z.Read(head, sizeof head) != sizeof head) throw EZlibError("the raw size is missing");
      const std::int32_t n = GetInt32LE(head);
      if (n < 0) throw EZlibError("negative raw size " + std::to_string(n));
      // Grow with what actually arrives: the count alone may promise far more than is there.
      std::vector<std::uint8_t> chunk(std::min<std::size_t>(static_cast<std::size_t>(n), kStreamCopyChunk));
      std::int64_t done = 0;
      while (done < n) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(n - done, static_cast<std::int64_t>(chunk.size())));
        const std::size_t got = z.Read(chunk.data(), want);
        if (got > 0) Stream->WriteBuffer(chunk.data(), got);
        done += static_cast<std::int64_t>(got);
        // Bytes already written to Stream stay there when this throws.
        if (got < want) {
          throw EZlibError("cut short: " + std::to_string(done) + " of " + std::to_string(n) + " bytes");
        }
      }
      // Reading on to the end checks the stream's checksum and that nothing follows.
      std::uint8_t extra = 0;
      if (z.Read(&extra, 1) != 0) throw EZlibError("holds more than its " + std::to_string(n) + " bytes");
    } catch (const EZlibError& e) {
      // Rewound so the item stays usable after the error.
      FData.SetPosition(0);
      throw EZlibError(who + e.what());
    }
    FData.SetPosition(0);
  } else {
    Stream->CopyFrom(FData, 0);
    FData.SetPosition(0);
  }
  if (FOnAfterSave) FOnAfterSave(this);
}

void TmxStoredItem::LoadFromFile(const std::string& FileName) {
  {
    TFileStream file(FileName, TFileStream::Mode::OpenRead);
    LoadFromStream(&file);
  }
  // The file name is set only after the load succeeded, and the file is already closed by then.
  FFileName = ExtractFileName(FileName);
}

void TmxStoredItem::SaveToFile(const std::string& FileName) {
  std::exception_ptr failure;
  {
    TFileStream file(FileName, TFileStream::Mode::Create);
    try {
      SaveToStream(&file);
      // Closing inside the try makes a failure while flushing count as a failed save.
      file.Close();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    // Leave no half-written file that looks like the item.
    std::remove(FileName.c_str());
    std::rethrow_exception(failure);
  }
}

TMemoryStream& TmxStoredItem::AsStream() {
  // The content is decompressed first, so the caller reads and writes plain bytes.
  SetCompression(TCompressionLevel::clNone);
  FData.SetPosition(0);
  return FData;
}

void TmxStoredItem::AssignTo(TObject& Dest) const {
  auto* dest = dynamic_cast<TmxStoredItem*>(&Dest);
  if (dest == nullptr) throw EConvertError("Cannot assign a TmxStoredItem to an object of another class");
  if (dest == this) return;
  // Only the tag, the bytes and the compression level are copied; the name, file name and file
  // size stay as they were.
  dest->FTag = FTag;
  TMemoryStream copy;
  const auto bytes = FData.Bytes();
  // For example, 3 chunks' worth plus 10 bytes is written as three full chunks and one of 10.
  for (std::size_t at = 0; at < bytes.size(); at += kStreamCopyChunk) {
    copy.WriteBuffer(bytes.data() + at, std::min(kStreamCopyChunk, bytes.size() - at));
  }
  copy.SetPosition(0);
  dest->FData.Swap(copy);
  // The bytes are only readable at the level they were stored at.
  dest->FCompression = FCompression;
}

void TmxStoredItem::Assign(const TObject& Source) {
  const auto* source = dynamic_cast<const TmxStoredItem*>(&Source);
  if (source == nullptr) throw EConvertError("Cannot assign an object of another class to a TmxStoredItem");
  source->AssignTo(*this);
}

void TmxStoredItem::SetName(const std::string& Value) {
  // A new name equal to the current one under SameTextLocale changes nothing. Other names are
  // compared the same way, so two items never share a name in that sense.
  if (SameTextLocale(Value, FName)) return;
  if (FCollection != nullptr) {
    for (int i = 0; i < FCollection->Count(); ++i) {
      const TmxStoredItem& other = FCollection->Items(i);
      if (&other != this && SameTextLocale(Value, other.FName)) throw EmxStorageError(kDuplicatedStoredItemName);
    }
  }
  FName = Value;
  if (FCollection != nullptr) FCollection->Update(this);
}

void TmxStoredItem::SetFileName(const std::string& Value) {
  // Outside loading this is ignored; LoadFromFile sets the file name itself.
  if (StorageLoading()) FFileName = Value;
}

void TmxStoredItem::SetFileSize(std::int32_t Value) {
  if (StorageLoading()) FFileSize = Value;
}

std::string TmxStoredItem::Ratio() const { return FormatRatio(Size(), FFileSize); }

void TmxStoredItem::SetCompression(TCompressionLevel Value) {
  // While loading, FData already holds bytes in the stored form, so the level is only recorded.
  if (StorageLoading()) {
    FCompression = Value;
    return;
  }
  if (Value == FCompression) return;
  TMemoryStream raw;
  // This is a round trip: decompress at the old level, then recompress at the new one. Going from
  // clNone to a level, LoadFromStream compresses the raw bytes and records their size in
  // FFileSize.
  SaveToStream(&raw);
  const TCompressionLevel old = FCompression;
  FCompression = Value;
  try {
    LoadFromStream(&raw);
  } catch (...) {
    // FData is still untouched, because LoadFromStream swaps only at the end, so restoring the
    // level keeps the item consistent.
    FCompression = old;
    throw;
  }
}

void TmxStoredItem::WriteStoredItem(TStream& Writer) {
  std::uint8_t head[4];
  PutInt32LE(head, Size());
  Writer.WriteBuffer(head, sizeof head);
  // The stored form goes out as it is, compressed or not, after its 4-byte little-endian count.
  if (FData.Size() > 0) Writer.CopyFrom(FData, 0);
  FData.SetPosition(0);
}

void TmxStoredItem::ReadStoredItem(TStream& Reader) {
  std::uint8_t head[4];
  Reader.ReadBuffer(head, sizeof head);
  const std::int32_t n = GetInt32LE(head);
  if (n < 0) throw EReadError("StoredItem block with a negative count");
  const std::int64_t left = Reader.Size() - Reader.Position();
  // A negative Size() means the length is unknown, and then the count cannot be checked before
  // copying.
  if (Reader.Size() >= 0 && n > left) throw EReadError("StoredItem block is cut short");
  TMemoryStream fresh;
  if (n > 0) fresh.CopyFrom(Reader, n);
  fresh.SetPosition(0);
  FData.Swap(fresh);
}

// ---------------------------------------------------------------- TmxStoredItems

TmxStoredItems::TmxStoredItems(TmxStorage* AStorage) : FStorage(AStorage) {}

TmxStoredItems::~TmxStoredItems() { Clear(); }

TmxStoredItem& TmxStoredItems::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<std::size_t>(Index)];
}

void TmxStoredItems::SetItems(int Index, const TmxStoredItem& Value) { Items(Index).Assign(Value); }

TmxStoredItem& TmxStoredItems::Add() {
  // The item is appended before it is named; if naming throws, it is removed again, so the list
  // never keeps an unnamed item.
  FItems.push_back(std::unique_ptr<TmxStoredItem>(new TmxStoredItem(this)));
  TmxStoredItem& item = *FItems.back();
  try {
    SetItemName(item);
  } catch (...) {
    Delete(Count() - 1);
    throw;
  }
  return item;
}

void TmxStoredItems::Delete(int Index) {
  // Items throws EListError for a bad index before anything is moved.
  Items(Index);  // range check
  std::unique_ptr<TmxStoredItem> item = std::move(FItems[static_cast<std::size_t>(Index)]);
  FItems.erase(FItems.begin() + Index);
  // The item is detached from the collection before it is destroyed.
  item->FCollection = nullptr;
  item.reset();
}

void TmxStoredItems::Clear() {
  BeginUpdate();
  while (!FItems.empty()) Delete(Count() - 1);
  EndUpdate();
}

void TmxStoredItems::Assign(const TmxStoredItems& Source) {
  if (&Source == this) return;  // clearing first would lose the very items to copy
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < Source.Count(); ++i) Add().Assign(Source.Items(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TmxStoredItems::Swap(TmxStoredItems& Other) noexcept {
  FItems.swap(Other.FItems);
  // Each item's back-pointer follows it to its new collection, so Index and SetName keep working.
  for (auto& item : FItems) item->FCollection = this;
  for (auto& item : Other.FItems) item->FCollection = &Other;
}

std::string TmxStoredItems::GetAttr(int Index) const { return Index == 0 ? "Name" : ""; }

std::string TmxStoredItems::GetItemAttr(int Index, int ItemIndex) const {
  return Index == 0 ? Items(ItemIndex).Name() : "";
}

void TmxStoredItems::SetItemName(TmxStoredItem& Item) {
  // This takes the lowest free number. With mxStoredItem1 and mxStoredItem3 present, the new item
  // gets mxStoredItem2.
  for (int n = 1;; ++n) {
    const std::string candidate = "mxStoredItem" + std::to_string(n);
    const bool taken = std::any_of(FItems.begin(), FItems.end(), [&](const auto& other) {
      return other.get() != &Item && SameTextAscii(other->Name(), candidate);
    });
    if (!taken) {
      Item.SetName(candidate);
      return;
    }
  }
}

void TmxStoredItems::Update(TmxStoredItem*) {}

int TmxStoredItems::IndexOf(const TmxStoredItem* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == Item) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- TmxStorage

TmxStorage::TmxStorage(TComponent* AOwner) : TComponent(AOwner), FStoredItems(std::make_unique<TmxStoredItems>(this)) {}

// The items are destroyed while the storage they point to still exists.
TmxStorage::~TmxStorage() { FStoredItems.reset(); }

TmxStoredItem* TmxStorage::GetItem(int Index) const {
  // An index past the end gives null; a negative index reaches Items, which throws.
  if (Index >= FStoredItems->Count()) return nullptr;
  return &FStoredItems->Items(Index);
}

TmxStoredItem* TmxStorage::ItemByName(std::string_view Name) const {
  for (int i = 0; i < FStoredItems->Count(); ++i) {
    TmxStoredItem& item = FStoredItems->Items(i);
    // The first item in list order wins.
    if (SameTextLocale(item.Name(), Name)) return &item;
  }
  return nullptr;
}

TmxStoredItem* TmxStorage::ItemByFileName(std::string_view FileName) const {
  for (int i = 0; i < FStoredItems->Count(); ++i) {
    TmxStoredItem& item = FStoredItems->Items(i);
    if (SameTextLocale(item.FileName(), FileName)) return &item;
  }
  return nullptr;
}

bool TmxStorage::ExtractTo(const std::string& Path) {
  bool result = true;
  for (int i = 0; i < FStoredItems->Count(); ++i) {
    TmxStoredItem& item = FStoredItems->Items(i);
    std::string P = Path;
    // A path such as "out" becomes "out" followed by kPathDelim; an empty path becomes the
    // delimiter alone.
    if (P.empty() || !IsPathDelimiter(P.back())) P += kPathDelim;
    std::string F = item.FileName();
    bool CanExtract = true;
    // The handler may change the folder and file name used below, or clear CanExtract to skip the
    // item.
    if (FOnBeforeExtract) FOnBeforeExtract(*this, P, F, CanExtract);
    if (!CanExtract) continue;

    auto failed = [&] {
      // Reports the path as given and the item's own file name, not the values the handler may
      // have changed.
      if (FOnExtractError) FOnExtractError(*this, Path, item.FileName());
      result = false;
    };
    // An empty path throws instead of being reported, but only for an item the handler did not
    // skip.
    if (Path.empty()) throw EmxStorageError("Cannot create folder \"\": the path is empty");
    std::error_code ec;
    std::filesystem::create_directories(Path, ec);
    // An error from create_directories is ignored; only whether the folder exists afterwards
    // decides.
    if (!std::filesystem::is_directory(Path, ec)) {
      failed();
      continue;
    }
    // File names come from a description that may not be ours: never leave the folder.
    if (!StaysInFolder(F)) {
      failed();
      continue;
    }
    bool saved = false;
    try {
      // SaveToFile removes a partly written file before it rethrows.
      item.SaveToFile(P + F);
      saved = true;
    } catch (const std::exception&) {
      failed();
    }
    if (saved && FOnAfterExtract) FOnAfterExtract(*this, P, F);
  }
  return result;
}

std::int64_t TmxStorage::Size() const {
  std::int64_t sum = 0;
  // This sums the items' stored sizes; OriginalSize sums their raw file sizes.
  for (int i = 0; i < FStoredItems->Count(); ++i) sum += FStoredItems->Items(i).Size();
  return sum;
}

std::int64_t TmxStorage::OriginalSize() const {
  std::int64_t sum = 0;
  for (int i = 0; i < FStoredItems->Count(); ++i) sum += FStoredItems->Items(i).FileSize();
  return sum;
}

std::string TmxStorage::Ratio() const { return FormatRatio(Size(), OriginalSize()); }

std::string TmxStorage::Version() const {
  // Only the low 16 bits count: 0x0203 gives "2.3".
  const auto v = static_cast<std::uint32_t>(FVersion) & 0xFFFFu;
  return std::to_string(v >> 8) + "." + std::to_string(v & 0xFFu);
}

}  // namespace pavorik
