// Fuzzes the per-user store's database file: any bytes are written as the file, then the
// store and the form state component read and write through it. Reads give a value or
// a status, writes true or false, the component its defaults; nothing crashes, a file the
// store refused is left exactly as it was, and one it found damaged is kept aside, byte
// for byte, while the write goes into a fresh store.
//
// Input: a short piece (a key path), a short piece (a value name), a short piece (a
// value), then the rest is the database file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fake_application.h"
#include "fake_form.h"
#include "formstate/sqlite_user_store.h"
#include "formstate/zel_form_sr.h"
#include "fuzz_util.h"

namespace {

using namespace pavorik;
using namespace pavorik::testing;
using pavorik::fuzz::Check;

const std::filesystem::path& Folder() {
  static const pavorik::fuzz::ScratchFolder folder("store-fuzz");
  return folder.path();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The damaged stores set aside in the folder.
std::vector<std::filesystem::path> SetAside() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string key = in.ShortPiece();
  const std::string name = in.ShortPiece();
  const std::string value = in.ShortPiece();
  const std::string file = in.Rest();

  const std::filesystem::path path = Folder() / "user-store.sqlite3";
  std::error_code ignored;
  for (const char* extra : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path.string() + extra, ignored);
  for (const auto& aside : SetAside()) std::filesystem::remove(aside, ignored);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }

  auto store = std::make_shared<SqliteUserStore>(path.string(), std::chrono::milliseconds(0));
  const TStoreRead first = store->ReadValue(key, name);
  (void)store->KeyExists(key);
  if (first.Status == TStoreReadStatus::Found) {
    Check(first.Value.Type == TRegDataType::rdString || first.Value.Type == TRegDataType::rdInteger ||
          first.Value.Type == TRegDataType::rdUnknown);
  }

  // The window's geometry from this file: stored values or the defaults, never a crash.
  {
    FakeApplication application;
    application.exeName = (Folder() / "Cam.exe").string();
    FakeForm form;
    TZelFormSR formState(&form, application, TFormStateServices{store, nullptr, [] { return false; }});
    formState.RestorePos();
    (void)formState.ReadRegINI("Setting", std::int32_t{7});
    (void)formState.ReadRegINI("Setting", std::string("x"));
    Check(application.exceptions.empty());
  }

  const bool written = store->WriteValue(key, name, TStoreValue::FromText(value));
  const auto aside = SetAside();
  Check(aside.size() <= 1);
  for (const auto& damaged : aside) Check(ReadFile(damaged) == file);
  if (written) {
    const TStoreRead back = store->ReadValue(key, name);
    Check(back.Status == TStoreReadStatus::Found && back.Value.Type == TRegDataType::rdString &&
          back.Value.Text == value);
    Check(store->DeleteValue(key, name));
    Check(store->ReadValue(key, name).Status == TStoreReadStatus::NoValue);
  } else if (aside.empty()) {
    // A refused file is never changed.
    Check(ReadFile(path) == file);
  }
  return 0;
}
