#include "formstate/registry_user_store.h"

#include <gtest/gtest.h>

#include <string>

#include "reg_tool.h"
#include "scratch_registry_key.h"

namespace pavorik {
namespace {

using testing::RegExport;
using testing::RegQuery;
using testing::ScratchRegistryKey;
using testing::TempFolder;

class RegistryUserStoreTest : public ::testing::Test {
 protected:
  ScratchRegistryKey root;
  RegistryUserStore store{root.Handle()};
  TempFolder dir;
};

// What the store writes is what Windows' own reg tool finds: text as REG_SZ, numbers as
// REG_DWORD, under the key path with its separators tidied.
TEST_F(RegistryUserStoreTest, ValuesAreTheRegistrysOwnTypes) {
  ASSERT_TRUE(store.WriteValue("\\Software\\\\Cam\\Form1\\", "Width", TStoreValue::FromText("800")));
  ASSERT_TRUE(store.WriteValue("Software\\Cam\\Form1", "On", TStoreValue::FromNumber(1)));
  ASSERT_TRUE(store.WriteValue("Software\\Cam\\Form1", "Minus", TStoreValue::FromNumber(-7)));
  ASSERT_TRUE(store.WriteValue("Software\\Cam\\Form1", "Empty", TStoreValue::FromText("")));

  const auto listed = RegQuery(root.RegPath("Software\\Cam\\Form1"), dir);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 4u);
  EXPECT_EQ(listed->at("Width").type, "REG_SZ");
  EXPECT_EQ(listed->at("Width").data, "800");
  EXPECT_EQ(listed->at("On").type, "REG_DWORD");
  EXPECT_EQ(listed->at("On").data, "0x1");
  EXPECT_EQ(listed->at("Minus").type, "REG_DWORD");
  EXPECT_EQ(listed->at("Minus").data, "0xfffffff9");
  EXPECT_EQ(listed->at("Empty").type, "REG_SZ");

  EXPECT_EQ(store.ReadValue("software\\CAM\\form1", "width").Value.Text, "800");  // names ignore case
  EXPECT_EQ(store.ReadValue("Software\\Cam\\Form1", "Minus").Value.Number, -7);
}

// Letters beyond ASCII in key names, value names and texts reach the registry as themselves.
TEST_F(RegistryUserStoreTest, TextIsUtf16AtTheRegistry) {
  ASSERT_TRUE(store.WriteValue("Software\\Zdjęcia", "Miejsce żółw", TStoreValue::FromText("Kamera ąę €")));
  const std::string exported = RegExport(root.RegPath("Software"), dir);
  EXPECT_NE(exported.find("\\Software\\Zdjęcia]"), std::string::npos) << exported;
  EXPECT_NE(exported.find("\"Miejsce żółw\"=\"Kamera ąę €\""), std::string::npos) << exported;
  EXPECT_EQ(store.ReadValue("Software\\Zdjęcia", "Miejsce żółw").Value.Text, "Kamera ąę €");
}

// Values that another program wrote: text types read as text, a DWORD as a number, the
// rest is found but of a type nobody reads.
TEST_F(RegistryUserStoreTest, ReadsWhatRegWrote) {
  const std::wstring key = L"\"" + WideFromUtf8(root.RegPath("Software\\Cam")) + L"\"";
  for (const std::wstring value :
       {L"/v Text /t REG_SZ /d hello", L"/v Expand /t REG_EXPAND_SZ /d %TEMP%\\x", L"/v Number /t REG_DWORD /d 12",
        L"/v Blob /t REG_BINARY /d 0102", L"/v Many /t REG_MULTI_SZ /d a\\0b"})
    ASSERT_TRUE(testing::RunReg(L"add " + key + L" " + value + L" /f", dir)) << Utf8FromWide(value);

  struct Case {
    const char* name;
    TRegDataType type;
    const char* text;
    std::int32_t number;
  } cases[] = {
      {"Text", TRegDataType::rdString, "hello", 0}, {"Expand", TRegDataType::rdString, "%TEMP%\\x", 0},
      {"Number", TRegDataType::rdInteger, "", 12},  {"Blob", TRegDataType::rdUnknown, "", 0},
      {"Many", TRegDataType::rdUnknown, "", 0},
  };
  for (const auto& c : cases) {
    const TStoreRead read = store.ReadValue("Software\\Cam", c.name);
    EXPECT_EQ(read.Status, TStoreReadStatus::Found) << c.name;
    EXPECT_EQ(read.Value.Type, c.type) << c.name;
    EXPECT_EQ(read.Value.Text, c.text) << c.name;
    EXPECT_EQ(read.Value.Number, c.number) << c.name;
  }
}

// Missing keys and values are told apart; reads and deletes create nothing.
TEST_F(RegistryUserStoreTest, MissingKeysAndValues) {
  EXPECT_EQ(store.ReadValue("Software\\Cam", "Width").Status, TStoreReadStatus::NoKey);
  EXPECT_TRUE(store.DeleteValue("Software\\Cam", "Width"));
  EXPECT_FALSE(store.KeyExists("Software\\Cam"));

  ASSERT_TRUE(store.WriteValue("Software\\Cam", "Width", TStoreValue::FromText("1")));
  EXPECT_TRUE(store.KeyExists("\\Software\\Cam\\"));
  EXPECT_EQ(store.ReadValue("Software\\Cam", "Height").Status, TStoreReadStatus::NoValue);
  EXPECT_TRUE(store.DeleteValue("Software\\Cam", "Width"));
  EXPECT_EQ(store.ReadValue("Software\\Cam", "Width").Status, TStoreReadStatus::NoValue);
  EXPECT_TRUE(store.DeleteValue("Software\\Cam", "Width"));  // gone already
}

// A key that refuses access reads as Failed and is not written; nothing throws. So does
// a root that is no key at all.
TEST_F(RegistryUserStoreTest, KeyThatCannotBeOpened) {
  ASSERT_TRUE(store.WriteValue("Locked", "Width", TStoreValue::FromText("800")));
  ASSERT_TRUE(root.DenyAll("Locked"));
  RegistryUserStore noRoot(nullptr);
  for (RegistryUserStore* s : {&store, &noRoot}) {
    const std::string key = s == &store ? "Locked" : "Software\\Cam";
    EXPECT_EQ(s->ReadValue(key, "Width").Status, TStoreReadStatus::Failed) << key;
    EXPECT_FALSE(s->LastError().empty()) << key;
    EXPECT_FALSE(s->KeyExists(key)) << key;
    EXPECT_FALSE(s->WriteValue(key, "Width", TStoreValue::FromText("1"))) << key;
    EXPECT_FALSE(s->DeleteValue(key, "Width")) << key;
  }
}

}  // namespace
}  // namespace pavorik
