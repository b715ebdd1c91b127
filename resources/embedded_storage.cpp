/*
 * Fills a storage object from the embedded description, passing on the reader's result and error.
 */
#include "resources/embedded_storage.h"

#include "storage/mxstorage_description.h"

namespace pavorik {

bool LoadEmbeddedStorage(TmxStorage& Storage, std::string* Error) {
  return ReadStorageDescription(EmbeddedStorageDescription(), Storage, Error);
}

}  // namespace pavorik
