#pragma once
// The resource store: a component that keeps named binary items, each compressed with
// zlib, and hands any item back as an in-memory stream, decompressed on first use.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "storage/streams.h"
#include "storage/zstreams.h"

namespace pavorik {

class TmxStorage;
class TmxStoredItems;
class TmxStoredItem;

// "Duplicated stored item name" and other misuse of the store.
class EmxStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// An index outside the collection.
class EListError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};
// An assignment between objects of unrelated classes.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TmxStreamEvent = std::function<void(TmxStoredItem& Sender, TStream& Stream)>;
using TmxExtractError = std::function<void(TmxStorage& Sender, const std::string& Path, const std::string& FileName)>;
using TmxBeforeExtract =
    std::function<void(TmxStorage& Sender, std::string& Path, std::string& FileName, bool& CanExtract)>;
using TmxAfterExtract = std::function<void(TmxStorage& Sender, const std::string& Path, const std::string& FileName)>;

inline constexpr const char* kDuplicatedStoredItemName = "Duplicated stored item name";

class TmxStoredItem : public TObject {
 public:
  ~TmxStoredItem() override;
  TmxStoredItem(const TmxStoredItem&) = delete;
  TmxStoredItem& operator=(const TmxStoredItem&) = delete;

  TmxStoredItems* Collection() const { return FCollection; }
  // Position in the collection, -1 when the item belongs to none.
  int Index() const;

  // Replaces the content with the whole of Stream, compressed at Compression. A nil or empty
  // stream leaves the item empty without events. On a failure the item keeps its content.
  void LoadFromStream(TStream* Stream);
  // Writes the raw content at Stream's current position. Fails with EZlibError when the
  // stored data is no zlib stream or holds fewer bytes than it claims.
  void SaveToStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  // On a failure the partly written file is removed again.
  void SaveToFile(const std::string& FileName);

  // The item's own stream holding the raw content, at position 0. The first call on a
  // compressed item decompresses it in place; the item stays raw from then on. The stream
  // belongs to the item: read it at once, do not keep it across other calls on the item.
  // Fails with EZlibError (item unchanged) when the stored data cannot be decompressed.
  TMemoryStream& AsStream();

  // Copies Tag and the stored bytes (with the level they are stored at) into Dest; fails
  // with EConvertError when Dest is no TmxStoredItem.
  void AssignTo(TObject& Dest) const;
  // The platform's assignment: Source copies itself into this item.
  void Assign(const TObject& Source);

  const std::string& Name() const { return FName; }
  // Fails with EmxStorageError "Duplicated stored item name" when another item of the
  // collection has Value, ignoring letter case; a change of letter case alone is ignored.
  void SetName(const std::string& Value);

  const std::string& FileName() const { return FFileName; }
  // Takes effect only while the storage is loading.
  void SetFileName(const std::string& Value);
  std::int32_t FileSize() const { return FFileSize; }
  // Takes effect only while the storage is loading.
  void SetFileSize(std::int32_t Value);
  // Bytes held: the stored size, compressed or raw.
  std::int32_t Size() const { return static_cast<std::int32_t>(FData.Size()); }
  std::string Ratio() const;
  TCompressionLevel Compression() const { return FCompression; }
  // While the storage is loading only records Value; otherwise converts the content.
  void SetCompression(TCompressionLevel Value);
  std::int32_t Tag() const { return FTag; }
  void SetTag(std::int32_t Value) { FTag = Value; }

  // The stored form as held, for the description writer and for checks.
  const TMemoryStream& Data() const { return FData; }
  // The persisted "StoredItem" block: a 32-bit little-endian count N, then the N stored
  // bytes. It is written only when the item holds data.
  bool HasStoredItem() const { return FData.Size() > 0; }
  void WriteStoredItem(TStream& Writer);
  // Fails with EReadError when the block is cut short or its count is negative.
  void ReadStoredItem(TStream& Reader);

  // Never raised: kept for stored descriptions that name a handler for it.
  const TNotifyEvent& OnCreate() const { return FOnCreate; }
  void SetOnCreate(TNotifyEvent v) { FOnCreate = std::move(v); }
  const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent v) { FOnDestroy = std::move(v); }
  const TmxStreamEvent& OnBeforeLoad() const { return FOnBeforeLoad; }
  void SetOnBeforeLoad(TmxStreamEvent v) { FOnBeforeLoad = std::move(v); }
  const TmxStreamEvent& OnBeforeSave() const { return FOnBeforeSave; }
  void SetOnBeforeSave(TmxStreamEvent v) { FOnBeforeSave = std::move(v); }
  const TNotifyEvent& OnAfterLoad() const { return FOnAfterLoad; }
  void SetOnAfterLoad(TNotifyEvent v) { FOnAfterLoad = std::move(v); }
  const TNotifyEvent& OnAfterSave() const { return FOnAfterSave; }
  void SetOnAfterSave(TNotifyEvent v) { FOnAfterSave = std::move(v); }

 private:
  friend class TmxStoredItems;
  explicit TmxStoredItem(TmxStoredItems* Collection);
  bool StorageLoading() const;

  TmxStoredItems* FCollection = nullptr;
  std::int32_t FTag = 0;
  std::string FName;
  std::string FFileName;
  std::int32_t FFileSize = 0;
  TMemoryStream FData;
  TCompressionLevel FCompression = TCompressionLevel::clDefault;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
  TmxStreamEvent FOnBeforeLoad;
  TmxStreamEvent FOnBeforeSave;
  TNotifyEvent FOnAfterLoad;
  TNotifyEvent FOnAfterSave;
};

class TmxStoredItems {
 public:
  explicit TmxStoredItems(TmxStorage* AStorage);
  ~TmxStoredItems();
  TmxStoredItems(const TmxStoredItems&) = delete;
  TmxStoredItems& operator=(const TmxStoredItems&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Fails with EListError outside 0..Count-1.
  TmxStoredItem& Items(int Index) const;
  // Item Index takes a copy of Value (Value's AssignTo).
  void SetItems(int Index, const TmxStoredItem& Value);
  // Appends a new item, named automatically.
  TmxStoredItem& Add();
  void Delete(int Index);
  void Clear();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  int UpdateCount() const { return FUpdateCount; }
  // Clears, then appends one copy (AssignTo) per item of Source, in order.
  void Assign(const TmxStoredItems& Source);
  // Exchanges the items of two collections; each item then belongs to its new collection.
  void Swap(TmxStoredItems& Other) noexcept;

  TmxStorage* Storage() const { return FStorage; }
  TmxStorage* Owner() const { return FStorage; }

  // Columns for a list editor: one column "Name" showing each item's name.
  int GetAttrCount() const { return 1; }
  std::string GetAttr(int Index) const;
  std::string GetItemAttr(int Index, int ItemIndex) const;

 private:
  friend class TmxStoredItem;
  // Names a new item "mxStoredItem<n>" with the lowest n no other item has.
  void SetItemName(TmxStoredItem& Item);
  // Change notification; nothing depends on it.
  void Update(TmxStoredItem* Item);
  int IndexOf(const TmxStoredItem* Item) const;

  TmxStorage* FStorage;
  std::vector<std::unique_ptr<TmxStoredItem>> FItems;
  int FUpdateCount = 0;
};

class TmxStorage : public TComponent {
 public:
  explicit TmxStorage(TComponent* AOwner = nullptr);
  ~TmxStorage() override;

  // nullptr when Index >= the number of items; EListError for a negative Index.
  TmxStoredItem* ItemByIndex(int Index) const { return GetItem(Index); }
  TmxStoredItem* StoredItem(int Index) const { return GetItem(Index); }
  // First item whose Name / FileName equals the text ignoring letter case; nullptr if none.
  TmxStoredItem* ItemByName(std::string_view Name) const;
  TmxStoredItem* ItemByFileName(std::string_view FileName) const;

  // Writes every item to Path/<its FileName>; true when no item failed.
  bool ExtractTo(const std::string& Path);

  TmxStoredItems& StoredItems() { return *FStoredItems; }
  const TmxStoredItems& StoredItems() const { return *FStoredItems; }
  void SetStoredItems(const TmxStoredItems& Value) { FStoredItems->Assign(Value); }

  // Totals are kept in 64 bits so that many large items cannot wrap them.
  std::int64_t Size() const;
  std::int64_t TotalSize() const { return Size(); }
  std::int64_t OriginalSize() const;
  std::string Ratio() const;
  std::string Version() const;
  std::int32_t VersionNumber() const { return FVersion; }

  const TmxExtractError& OnExtractError() const { return FOnExtractError; }
  void SetOnExtractError(TmxExtractError v) { FOnExtractError = std::move(v); }
  const TmxBeforeExtract& OnBeforeExtract() const { return FOnBeforeExtract; }
  void SetOnBeforeExtract(TmxBeforeExtract v) { FOnBeforeExtract = std::move(v); }
  const TmxAfterExtract& OnAfterExtract() const { return FOnAfterExtract; }
  void SetOnAfterExtract(TmxAfterExtract v) { FOnAfterExtract = std::move(v); }

 private:
  TmxStoredItem* GetItem(int Index) const;

  std::int32_t FVersion = 277;
  std::unique_ptr<TmxStoredItems> FStoredItems;
  TmxExtractError FOnExtractError;
  TmxBeforeExtract FOnBeforeExtract;
  TmxAfterExtract FOnAfterExtract;
};

}  // namespace pavorik
