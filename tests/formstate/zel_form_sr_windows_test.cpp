#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fake_application.h"
#include "fake_form.h"
#include "formstate/registry_user_store.h"
#include "formstate/zel_form_sr.h"
#include "platform/wide_text.h"
#include "reg_tool.h"
#include "scratch_registry_key.h"

namespace pavorik {
namespace {

using testing::FakeApplication;
using testing::FakeForm;
using testing::RegQuery;
using testing::ScratchRegistryKey;
using testing::TempFolder;

constexpr const char* kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A component with the platform's own services, as the program has it: the registry of the
// current user (the test's Wine prefix) and its Run key. The program's name is the test's
// own, so that its keys and its Run value meet no other test's; both go at the end.
class ZelFormSRWindowsTest : public ::testing::Test {
 protected:
  ZelFormSRWindowsTest() {
    std::random_device seed;
    program = "PavorikTest" + std::to_string(seed());
    app.exeName = "C:\\Program Files\\Pavorik\\" + program + ".exe";
  }
  ~ZelFormSRWindowsTest() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8("Software\\" + program).c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                       WideFromUtf8(program).c_str());
  }

  std::string program;
  FakeApplication app;
  FakeForm form;
  TempFolder dir;
};

// The geometry and the typed settings land in HKEY_CURRENT_USER\Software\<program>, with
// the value names and types the reg tool shows.
TEST_F(ZelFormSRWindowsTest, StoresInTheCurrentUsersRegistry) {
  {
    TZelFormSR c(&form, app);
    c.RestorePos();
    form.left = -40, form.top = 33, form.width = 800, form.height = 600;
    c.SavePos();
    ASSERT_TRUE(c.SaveRegINI("On", true));
    ASSERT_TRUE(c.SaveRegINI("Seven", 7));
    ASSERT_TRUE(c.SaveRegINI("Name", "Kamera"));
  }
  const auto geometry = RegQuery("HKCU\\Software\\" + program + "\\Form1", dir);
  ASSERT_TRUE(geometry);
  const std::pair<const char*, const char*> expected[] = {
      {"maximized", "0"}, {"Width", "800"}, {"Height", "600"}, {"Top", "33"}, {"Left", "-40"}};
  EXPECT_EQ(geometry->size(), std::size(expected));
  for (const auto& [name, text] : expected) {
    ASSERT_TRUE(geometry->count(name)) << name;
    EXPECT_EQ(geometry->at(name).type, "REG_SZ") << name;
    EXPECT_EQ(geometry->at(name).data, text) << name;
  }
  const auto settings = RegQuery("HKCU\\Software\\" + program, dir);
  ASSERT_TRUE(settings && settings->count("On") && settings->count("Seven") && settings->count("Name"));
  EXPECT_EQ(settings->at("On").type, "REG_DWORD");
  EXPECT_EQ(settings->at("On").data, "0x1");
  EXPECT_EQ(settings->at("Seven").type, "REG_SZ");
  EXPECT_EQ(settings->at("Seven").data, "7");
  EXPECT_EQ(settings->at("Name").data, "Kamera");

  FakeForm next;
  TZelFormSR again(&next, app);
  again.RestorePos();
  EXPECT_EQ(next.left, -40);
  EXPECT_EQ(next.height, 600);
}

// Starting at logon is a REG_SZ value of the current user's Run key named after the program,
// holding the program's path in quotes; switching it off removes the value.
TEST_F(ZelFormSRWindowsTest, StartWithWindowsWritesAndRemovesTheRunValue) {
  TZelFormSR c(&form, app);
  c.SetStartWithWindows(true);
  auto run = RegQuery(kRunKey, dir);
  ASSERT_TRUE(run && run->count(program));
  EXPECT_EQ(run->at(program).type, "REG_SZ");
  EXPECT_EQ(run->at(program).data, "\"" + app.exeName + "\"");

  c.SetStartWithWindows(false);
  run = RegQuery(kRunKey, dir);
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->count(program));
}

// A program key that refuses access: the geometry and the settings read as their defaults,
// writes give false, and nothing throws or reaches the user.
TEST_F(ZelFormSRWindowsTest, KeyThatCannotBeOpenedGivesDefaults) {
  ScratchRegistryKey root;
  const std::string programKey = "Software\\" + program;
  ASSERT_TRUE(RegistryUserStore(root.Handle()).WriteValue(programKey, "Seven", TStoreValue::FromText("7")));
  ASSERT_TRUE(RegistryUserStore(root.Handle()).WriteValue(programKey + "\\Form1", "Left", TStoreValue::FromText("5")));
  ASSERT_TRUE(root.DenyAll(programKey + "\\Form1"));
  ASSERT_TRUE(root.DenyAll(programKey));

  TFormStateServices services;
  services.UserStore = std::make_shared<RegistryUserStore>(root.Handle());
  TZelFormSR c(&form, app, services);
  EXPECT_EQ(c.ReadRegINI("Seven", 5), 5);
  EXPECT_EQ(c.ReadRegINI("Seven", "d"), "d");
  EXPECT_TRUE(c.ReadRegINI("Seven", true));
  EXPECT_FALSE(c.SaveRegINI("Seven", 8));
  EXPECT_FALSE(c.SaveRegINI("On", false));
  c.RestorePos();
  EXPECT_EQ(form.left, (1920 - 1098) / 2);
  EXPECT_TRUE(app.exceptions.empty());
  EXPECT_TRUE(app.messages.empty());
}

}  // namespace
}  // namespace pavorik
