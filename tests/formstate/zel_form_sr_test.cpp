#include "formstate/zel_form_sr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_application.h"
#include "fake_form.h"
#include "platform/utf8_path.h"
#include "temp_dir.h"
#include "test_user_data.h"

namespace pavorik {
namespace {

using testing::FakeApplication;
using testing::FakeForm;
using testing::ReadAll;
using testing::TempFolder;
using testing::TestUserData;
using testing::WriteAll;

constexpr const char* kFormKey = "\\Software\\Cam\\Form1";

class ZelFormSRTest : public ::testing::Test {
 protected:
  ZelFormSRTest() {
    app.exeName = "/opt/pavorik/Cam.exe";
    form.width = 1097;
    form.height = 707;
  }

  TFormStateServices Services() { return userData.Services(); }

  // As the form's stored description creates it: construction, the two stored
  // properties, then Loaded.
  std::unique_ptr<TZelFormSR> Load(FakeForm& f, const std::function<void(TZelFormSR&)>& stored = {}) {
    auto component = std::make_unique<TZelFormSR>(&f, app, Services());
    component->BeginLoading();
    component->SetIniFileName(TZelFormSR::kAppIniName);
    component->SetTypeIniName(TApplicationIniName::asAppIniName);
    if (stored) stored(*component);
    component->Loaded();
    return component;
  }

  // One run of the program: the form is shown, the test acts, the form is destroyed.
  void Run(FakeForm& f, const std::function<void()>& whileShown, const std::function<void(TZelFormSR&)>& stored = {}) {
    auto component = Load(f, stored);
    f.Show();
    whileShown();
    f.Destroying();
  }

  std::shared_ptr<TUserStore> Store() { return userData.Store(); }
  void Put(const std::string& name, const TStoreValue& value, const std::string& key = kFormKey) {
    ASSERT_TRUE(Store()->WriteValue(key, name, value));
  }
  std::string Get(const std::string& name, const std::string& key = kFormKey) {
    TStoreRead r = Store()->ReadValue(key, name);
    return r.Status == TStoreReadStatus::Found ? r.Value.Text : "<" + std::to_string(static_cast<int>(r.Status)) + ">";
  }

  TempFolder dir;
  TestUserData userData{dir};
  FakeApplication app;
  FakeForm form;
};

// --- Construction, names and properties ---

TEST_F(ZelFormSRTest, ConstructionSetsPlacementKeysAndIniName) {
  auto c = Load(form);
  EXPECT_EQ(form.position, TPosition::poDefaultPosOnly);
  EXPECT_EQ(c->Version(), "1.3");
  EXPECT_EQ(c->AppRegKey(), kFormKey);
  EXPECT_EQ(c->MainAppRegKey(), "\\Software\\Cam");
  EXPECT_EQ(c->TypeIniName(), TApplicationIniName::asAppIniName);
  EXPECT_EQ(c->IniFileName(), "/opt/pavorik/Cam.ini");
  ASSERT_NE(c->IniFile(), nullptr);
  EXPECT_EQ(c->IniFile()->FileName(), "/opt/pavorik/Cam.ini");
  EXPECT_TRUE(c->UseRegistry());
  EXPECT_FALSE(c->RestoreOnlyPosition());
  EXPECT_TRUE(userData.Untouched());  // nothing touched before the form is shown

  TComponent notAForm;
  EXPECT_THROW(TZelFormSR(&notAForm, app, Services()), EInvalidCast);
  EXPECT_THROW(TZelFormSR(nullptr, app, Services()), EInvalidCast);
}

TEST_F(ZelFormSRTest, ProgramKeyNameDropsTheLastFourCharacters) {
  struct Case {
    const char* exe;
    const char* key;
  } cases[] = {
      {"/opt/pavorik/Cam.exe", "Cam"},
      {"/opt/pavorik/Camera", "Ca"},
      {"/opt/pavorik/Cam", ""},
      {"/opt/v2.0/Cam.exe", "Cam"},
      {"Cam.EXE", "Cam"},
  };
  for (const auto& c : cases) {
    app.exeName = c.exe;
    TZelFormSR component(&form, app, Services());
    EXPECT_EQ(component.ProgramKeyName(), c.key) << c.exe;
    EXPECT_EQ(component.MainAppRegKey(), std::string("\\Software\\") + c.key);
  }
}

TEST_F(ZelFormSRTest, IniFileNameAndTypeIniNameWrites) {
  TZelFormSR c(&form, app, Services());
  EXPECT_EQ(c.IniFileName(), TZelFormSR::kAppIniName);  // as constructed, before stored properties

  c.SetIniFileName("  [ApplicationExeName.ini]\t");
  EXPECT_EQ(c.TypeIniName(), TApplicationIniName::asAppIniName);
  EXPECT_EQ(c.IniFileName(), "/opt/pavorik/Cam.ini");

  c.SetIniFileName(" other.ini ");
  EXPECT_EQ(c.TypeIniName(), TApplicationIniName::asCustom);
  EXPECT_EQ(c.IniFileName(), " other.ini ");  // kept untrimmed

  c.SetIniFileName(TZelFormSR::kAppIniName);  // asCustom stays: the placeholder is kept as a name
  EXPECT_EQ(c.IniFileName(), TZelFormSR::kAppIniName);
  c.SetTypeIniName(TApplicationIniName::asCustom);
  EXPECT_EQ(c.IniFileName(), TZelFormSR::kAppIniName);
  c.SetTypeIniName(TApplicationIniName::asAppIniName);
  EXPECT_EQ(c.IniFileName(), "/opt/pavorik/Cam.ini");
}

// In the designer the component only sets the placement and keeps its values.
TEST_F(ZelFormSRTest, DesignModeInstallsNothing) {
  form.SetDesigning(true);
  bool ownShow = false;
  form.OnShow = [&](TObject*) { ownShow = true; };
  auto c = Load(form);
  EXPECT_EQ(form.position, TPosition::poDefaultPosOnly);
  EXPECT_EQ(c->IniFileName(), TZelFormSR::kAppIniName);
  EXPECT_EQ(c->IniFile(), nullptr);
  EXPECT_EQ(c->MainAppRegKey(), "");
  form.Show();
  EXPECT_TRUE(ownShow);
  EXPECT_EQ(form.left, 100);

  c->SetStartWithWindows(true);
  EXPECT_EQ(app.messages, std::vector<std::string>{"Set only in Runtime"});
  EXPECT_FALSE(c->SaveRegINI("k", 1));
  c.reset();
  EXPECT_TRUE(form.OnShow);
  EXPECT_TRUE(userData.Untouched());
}

// --- Geometry across runs ---

TEST_F(ZelFormSRTest, FirstRunCentresTheDesignedSize) {
  auto c = Load(form);
  form.Show();
  EXPECT_EQ(form.width, 1097);
  EXPECT_EQ(form.height, 707);
  EXPECT_EQ(form.top, (1080 - 707) / 2);
  EXPECT_EQ(form.left, (1920 - 1097) / 2);
  EXPECT_EQ(form.state, TWindowState::wsNormal);

  // ResetPos halves screen and form separately: one pixel off the restore default here.
  c->ResetPos();
  EXPECT_EQ(form.top, 1080 / 2 - 707 / 2);
  EXPECT_EQ(form.left, 1920 / 2 - 1097 / 2);
  EXPECT_EQ(form.left, (1920 - 1097) / 2 + 1);
}

TEST_F(ZelFormSRTest, WindowClosedAtAPositionReopensThere) {
  Run(form, [&] {
    form.left = -40;  // left of the primary screen is allowed: no clamping
    form.top = 33;
    form.width = 800;
    form.height = 600;
  });
  EXPECT_EQ(Get("maximized"), "0");
  EXPECT_EQ(Get("Left"), "-40");
  EXPECT_EQ(Get("Top"), "33");
  EXPECT_EQ(Get("Width"), "800");
  EXPECT_EQ(Get("Height"), "600");

  FakeForm next;  // the next run: a new form, a new component, a new store object
  Run(next, [&] {
    EXPECT_EQ(next.left, -40);
    EXPECT_EQ(next.top, 33);
    EXPECT_EQ(next.width, 800);
    EXPECT_EQ(next.height, 600);
    EXPECT_EQ(next.state, TWindowState::wsNormal);
  });
}

TEST_F(ZelFormSRTest, WindowClosedMaximizedReopensMaximized) {
  Run(form, [&] { form.state = TWindowState::wsMaximized; });
  EXPECT_EQ(Get("maximized"), "2");

  FakeForm next;
  next.left = 11, next.top = 12, next.width = 500, next.height = 400;
  Run(next, [&] {
    EXPECT_EQ(next.state, TWindowState::wsMaximized);
    // Nothing else is read: the form keeps its own bounds.
    EXPECT_EQ(next.left, 11);
    EXPECT_EQ(next.top, 12);
    EXPECT_EQ(next.width, 500);
    EXPECT_EQ(next.height, 400);
  });
}

// Stored values that are missing, garbled, of the wrong type or huge give the default of
// that value only; the others are restored.
TEST_F(ZelFormSRTest, StoredValuesTable) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, TStoreValue>> stored;
    TWindowState state;
    int left, top, width, height;
  };
  auto T = TStoreValue::FromText;
  auto N = TStoreValue::FromNumber;
  const int centreTop = (1080 - 707) / 2, centreLeft = (1920 - 1097) / 2;
  const std::vector<std::pair<std::string, TStoreValue>> all = {
      {"Width", T("800")}, {"Height", T("600")}, {"Top", T("20")}, {"Left", T("30")}};
  auto with = [&](std::vector<std::pair<std::string, TStoreValue>> extra) {
    auto v = all;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  const Case cases[] = {
      {"maximized 2 hides garbage",
       {{"maximized", T("2")}, {"Width", T("abc")}, {"Top", N(5)}},
       TWindowState::wsMaximized,
       100,
       80,
       1097,
       707},
      {"maximized by its low eight bits", with({{"maximized", T("258")}}), TWindowState::wsMaximized, 100, 80, 1097,
       707},
      {"closed minimized opens normal", with({{"maximized", T("1")}}), TWindowState::wsNormal, 30, 20, 800, 600},
      {"maximized as a number is not read", with({{"maximized", N(2)}}), TWindowState::wsNormal, 30, 20, 800, 600},
      {"width abc keeps the designed width", with({{"Width", T("abc")}}), TWindowState::wsNormal,
       (1920 - 1097) / 2 == 411 ? 30 : 0, 20, 1097, 600},
      {"top as a number gives the centred top", with({{"Top", N(20)}}), TWindowState::wsNormal, 30, (1080 - 600) / 2,
       800, 600},
      {"huge left gives the centred left", with({{"Left", T("99999999999")}}), TWindowState::wsNormal, (1920 - 800) / 2,
       20, 800, 600},
      {"empty texts give defaults",
       {{"Width", T("")}, {"Left", T(" ")}},
       TWindowState::wsNormal,
       centreLeft,
       centreTop,
       1097,
       707},
      {"values with blanks around them", {{"Top", T(" 7 ")}}, TWindowState::wsNormal, centreLeft, 7, 1097, 707},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    userData.Clear();
    for (const auto& [name, value] : c.stored) Put(name, value);
    FakeForm f;
    f.width = 1097, f.height = 707;
    auto component = Load(f);
    f.Show();
    EXPECT_EQ(f.state, c.state);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
  }
}

// Only the position is restored, but all five values are saved.
TEST_F(ZelFormSRTest, RestoreOnlyPosition) {
  Put("Width", TStoreValue::FromText("800"));
  Put("Height", TStoreValue::FromText("600"));
  Put("Top", TStoreValue::FromText("20"));
  Put("Left", TStoreValue::FromText("30"));
  Run(
      form,
      [&] {
        EXPECT_EQ(form.width, 1097);
        EXPECT_EQ(form.height, 707);
        EXPECT_EQ(form.top, 20);
        EXPECT_EQ(form.left, 30);
      },
      [](TZelFormSR& c) { c.SetRestoreOnlyPosition(true); });
  EXPECT_EQ(Get("Width"), "1097");
  EXPECT_EQ(Get("Height"), "707");
  EXPECT_EQ(Get("maximized"), "0");
}

// Hidden and shown again: back to the stored geometry, not to where it was before hiding.
TEST_F(ZelFormSRTest, ShownAgainReturnsToTheStoredGeometry) {
  Put("Top", TStoreValue::FromText("20"));
  Put("Left", TStoreValue::FromText("30"));
  auto c = Load(form);
  form.Show();
  form.left = 500, form.top = 400;
  form.Show();
  EXPECT_EQ(form.left, 30);
  EXPECT_EQ(form.top, 20);
}

TEST_F(ZelFormSRTest, NeverShownSavesNothingUnlessReset) {
  {
    auto c = Load(form);
    form.Destroying();
  }
  EXPECT_TRUE(userData.Untouched());

  // A component made in code, reset by the host and saved: the geometry is written.
  TZelFormSR c(&form, app, Services());
  c.ResetPos();
  c.SavePos();
  EXPECT_EQ(Get("Top"), std::to_string(1080 / 2 - 707 / 2));
  EXPECT_EQ(Get("Left"), std::to_string(1920 / 2 - 1097 / 2));
}

TEST_F(ZelFormSRTest, CustomIniNameMakesItsOwnFormKey) {
  Run(
      form, [&] { form.left = 1; },
      [](TZelFormSR& c) { c.SetTypeIniName(TApplicationIniName::asCustom), c.SetIniFileName("cam2"); });
  EXPECT_EQ(Get("Left", "\\Software\\Cam\\Form1_cam2"), "1");
  EXPECT_FALSE(Store()->KeyExists(kFormKey));
}

TEST_F(ZelFormSRTest, TwoFormsKeepTheirOwnKeys) {
  FakeForm second("Form2");
  second.width = 300, second.height = 200;
  {
    auto c1 = Load(form);
    auto c2 = Load(second);
    form.Show(), second.Show();
    form.left = 1, second.left = 2;
    form.Destroying(), second.Destroying();
  }
  EXPECT_EQ(Get("Left", "\\Software\\Cam\\Form1"), "1");
  EXPECT_EQ(Get("Left", "\\Software\\Cam\\Form2"), "2");
  EXPECT_EQ(Get("Width", "\\Software\\Cam\\Form2"), "300");
}

#ifndef _WIN32
// The store file of Linux can be damaged; the registry is Windows' own to keep sound.

// A damaged store: defaults on show, no exception, no complaint; the close keeps the file
// aside as it was and saves into a fresh store, which the next run restores.
TEST_F(ZelFormSRTest, CorruptStoreGivesDefaultsAndIsSetAsideAtClose) {
  const auto folder = std::filesystem::path(userData.storePath).parent_path();
  std::filesystem::create_directories(folder);
  const std::string garbage(8192, '\x17');
  WriteAll(userData.storePath, garbage);
  Run(form, [&] {
    EXPECT_EQ(form.top, (1080 - 707) / 2);
    EXPECT_EQ(form.left, (1920 - 1097) / 2);
    form.state = TWindowState::wsMaximized;
  });
  EXPECT_TRUE(app.exceptions.empty());
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(ReadAll(entry.path()));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0] == garbage) << "the damaged file was not kept as it was";

  FakeForm next;
  Run(next, [&] { EXPECT_EQ(next.state, TWindowState::wsMaximized); });
}
#endif

// --- INI store ---

TEST_F(ZelFormSRTest, IniStoreKeepsBoundsButNotTheWindowState) {
  const std::string ini = dir / "Cam.ini";
  auto stored = [&](TZelFormSR& c) {
    c.SetIniFileName(ini);
    c.SetUseRegistry(false);
  };
  Run(
      form,
      [&] {
        form.left = 10, form.top = 20, form.width = 640, form.height = 480;
        form.state = TWindowState::wsMaximized;
      },
      stored);
  EXPECT_EQ(ReadAll(ini), "[Form1]\nTop=20\nLeft=10\nWidth=640\nHeight=480\n");
  EXPECT_TRUE(userData.Untouched());

  FakeForm next;
  Run(
      next,
      [&] {
        EXPECT_EQ(next.state, TWindowState::wsNormal);
        EXPECT_EQ(next.left, 10);
        EXPECT_EQ(next.top, 20);
        EXPECT_EQ(next.width, 640);
        EXPECT_EQ(next.height, 480);
      },
      stored);

  // Garbage in the file: each bad entry gives its default.
  WriteAll(ini, "[Form1]\nTop=abc\nnoise\nLeft=5\nWidth=1e9\n");
  FakeForm third;
  third.width = 1097, third.height = 707;
  Run(
      third,
      [&] {
        EXPECT_EQ(third.top, (1080 - 707) / 2);
        EXPECT_EQ(third.left, 5);
        EXPECT_EQ(third.width, 1097);
      },
      stored);
}

// A failed INI write is reported through the application; the form's own OnDestroy
// handler still runs. SavePos called directly raises.
TEST_F(ZelFormSRTest, IniWriteFailureIsReportedAndDestroyGoesOn) {
  const std::string ini = dir / "missing-folder/Cam.ini";
  bool ownDestroy = false;
  form.OnDestroy = [&](TObject*) { ownDestroy = true; };
  auto c = Load(form, [&](TZelFormSR& comp) {
    comp.SetIniFileName(ini);
    comp.SetUseRegistry(false);
  });
  form.Show();
  EXPECT_THROW(c->SavePos(), EIniFileException);
  form.Destroying();
  EXPECT_TRUE(ownDestroy);
  ASSERT_EQ(app.exceptions.size(), 1u);
  EXPECT_NE(app.exceptions[0].find("Unable to write to " + ini), std::string::npos);
}

// Made in code: no INI accessor until the INI store is first used, and then one on the
// program-named file rather than a file called by the placeholder. A bare custom name
// lies beside the program.
TEST_F(ZelFormSRTest, IniFileLocation) {
  app.exeName = dir / "Cam.exe";
  TZelFormSR c(&form, app, Services());
  c.SetUseRegistry(false);
  EXPECT_EQ(c.IniFile(), nullptr);
  c.RestorePos();
  form.left = 3;
  c.SavePos();
  ASSERT_NE(c.IniFile(), nullptr);
  EXPECT_EQ(ReadAll(dir / "Cam.ini"), "[Form1]\nTop=186\nLeft=3\nWidth=1097\nHeight=707\n");

  FakeForm other;
  auto loaded = Load(other, [](TZelFormSR& comp) { comp.SetIniFileName("cam2.ini"); });
  ASSERT_NE(loaded->IniFile(), nullptr);
  EXPECT_EQ(loaded->IniFile()->FileName(), dir / "cam2.ini");
}

// A relative custom name lies beside the program; a name with a drive or a root folder is
// taken as it is.
TEST_F(ZelFormSRTest, CustomIniNameWithOrWithoutRoot) {
  struct Case {
    const char* exe;
    const char* name;
    const char* file;
  } cases[] = {
#ifdef _WIN32
      {"C:\\Apps\\Cam.exe", "cam2.ini", "C:\\Apps\\cam2.ini"},
      {"C:\\Apps\\Cam.exe", "sub\\cam2.ini", "C:\\Apps\\sub\\cam2.ini"},
      {"C:/Apps/Cam.exe", "cam2.ini", "C:/Apps/cam2.ini"},
      {"C:\\Apps\\Cam.exe", "D:\\inis\\cam2.ini", "D:\\inis\\cam2.ini"},
      {"C:\\Apps\\Cam.exe", "D:cam2.ini", "D:cam2.ini"},
      {"C:\\Apps\\Cam.exe", "\\inis\\cam2.ini", "\\inis\\cam2.ini"},
      {"C:\\Apps\\Cam.exe", "\\\\server\\share\\cam2.ini", "\\\\server\\share\\cam2.ini"},
#else
      {"/opt/pavorik/Cam.exe", "cam2.ini", "/opt/pavorik/cam2.ini"},
      {"/opt/pavorik/Cam.exe", "sub/cam2.ini", "/opt/pavorik/sub/cam2.ini"},
      {"/opt/pavorik/Cam.exe", "/etc/cam2.ini", "/etc/cam2.ini"},
#endif
  };
  for (const auto& c : cases) {
    app.exeName = c.exe;
    FakeForm f;
    auto loaded = Load(f, [&](TZelFormSR& comp) { comp.SetIniFileName(c.name); });
    ASSERT_NE(loaded->IniFile(), nullptr);
    EXPECT_EQ(loaded->IniFile()->FileName(), c.file) << c.name;
  }
}

// A program in a folder named with letters beyond ASCII keeps its INI file beside it.
TEST_F(ZelFormSRTest, IniFileBesideAProgramInANonAsciiFolder) {
  const std::filesystem::path folder = PathFromUtf8(testing::Utf8Entry(dir, "Zdjęcia"));
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  app.exeName = Utf8FromPath(folder / "Cam.exe");
  TZelFormSR c(&form, app, Services());
  c.SetUseRegistry(false);
  c.RestorePos();
  form.left = 3;
  c.SavePos();
  EXPECT_EQ(ReadAll(Utf8FromPath(folder / "Cam.ini")), "[Form1]\nTop=186\nLeft=3\nWidth=1097\nHeight=707\n");

  FakeForm next;
  TZelFormSR again(&next, app, Services());
  again.SetUseRegistry(false);
  again.RestorePos();
  EXPECT_EQ(next.left, 3);
}

// --- Hooks ---

TEST_F(ZelFormSRTest, FormHandlersRunAfterTheComponentAndComeBackAtTheEnd) {
  std::vector<std::string> log;
  Put("Left", TStoreValue::FromText("30"));
  form.OnShow = [&](TObject* s) { log.push_back("show left=" + std::to_string(form.left) + (s == &form ? "" : "!")); };
  form.OnCloseQuery = [&](TObject*, bool& canClose) {
    log.push_back("closequery");
    canClose = false;
  };
  form.OnDestroy = [&](TObject*) { log.push_back("destroy saved=" + Get("Left")); };
  auto c = Load(form);
  form.Show();
  EXPECT_FALSE(form.CloseQuery());
  form.left = 77;
  form.Destroying();
  EXPECT_EQ(log, (std::vector<std::string>{"show left=30", "closequery", "destroy saved=77"}));

  c.reset();  // the form gets its own handlers back
  log.clear();
  form.Show();
  form.Destroying();
  EXPECT_EQ(log, (std::vector<std::string>{"show left=77", "destroy saved=77"}));
}

TEST_F(ZelFormSRTest, WithoutOwnHandlersCloseIsAllowedAndCodeCreatedLeavesSlotsAlone) {
  {
    auto c = Load(form);
    EXPECT_TRUE(form.CloseQuery());
  }
  EXPECT_FALSE(form.OnShow);  // given back empty, as they were

  bool ownShow = false;
  form.OnShow = [&](TObject*) { ownShow = true; };
  { TZelFormSR codeMade(&form, app, Services()); }
  ASSERT_TRUE(form.OnShow);
  form.Show();
  EXPECT_TRUE(ownShow);
}

// A failure inside the restore goes to the application's handler; showing goes on.
TEST_F(ZelFormSRTest, RestoreExceptionIsReportedAndOwnShowStillRuns) {
  struct BrokenForm : FakeForm {
    void SetWidth(int) override { throw std::runtime_error("width refused"); }
  } broken;
  bool ownShow = false;
  broken.OnShow = [&](TObject*) { ownShow = true; };
  auto c = Load(broken);
  broken.Show();
  EXPECT_TRUE(ownShow);
  EXPECT_EQ(app.exceptions, std::vector<std::string>{"width refused"});
}

// --- Typed settings ---

TEST_F(ZelFormSRTest, ReadRegINIIntegerTable) {
  TZelFormSR c(&form, app, Services());
  Put("text12", TStoreValue::FromText("12"), "\\Software\\Cam");
  Put("textAbc", TStoreValue::FromText("abc"), "\\Software\\Cam");
  Put("number", TStoreValue::FromNumber(12), "\\Software\\Cam");
  struct Case {
    const char* key;
    std::int32_t expected;
  } cases[] = {{"text12", 12}, {"textAbc", 5}, {"missing", 5}, {"number", 5}, {"", 5}};
  for (const auto& k : cases) EXPECT_EQ(c.ReadRegINI(k.key, 5), k.expected) << k.key;
}

TEST_F(ZelFormSRTest, SaveRegINIWritesTheTypesAndReadsBack) {
  TZelFormSR c(&form, app, Services());
  EXPECT_FALSE(c.SaveRegINI("", 1));
  EXPECT_FALSE(c.SaveRegINI("", "x"));
  EXPECT_FALSE(c.SaveRegINI("", true));
  EXPECT_TRUE(userData.Untouched());  // nothing created

  ASSERT_TRUE(c.SaveRegINI("On", true));
  ASSERT_TRUE(c.SaveRegINI("Off", false));
  ASSERT_TRUE(c.SaveRegINI("Seven", 7));
  ASSERT_TRUE(c.SaveRegINI("Text", "hello"));
  ASSERT_TRUE(c.SaveRegINI("Empty", std::string()));

  const auto store = Store();
  EXPECT_EQ(store->ReadValue("\\Software\\Cam", "On").Value.Type, TRegDataType::rdInteger);
  EXPECT_EQ(store->ReadValue("\\Software\\Cam", "On").Value.Number, 1);
  EXPECT_EQ(store->ReadValue("\\Software\\Cam", "Off").Value.Number, 0);
  EXPECT_EQ(store->ReadValue("\\Software\\Cam", "Seven").Value.Type, TRegDataType::rdString);

  EXPECT_TRUE(c.ReadRegINI("On", false));
  EXPECT_FALSE(c.ReadRegINI("Off", true));
  EXPECT_EQ(c.ReadRegINI("Seven", 0), 7);
  EXPECT_EQ(c.ReadRegINI("Seven", "x"), "7");
  EXPECT_EQ(c.ReadRegINI("Text", "x"), "hello");
  EXPECT_EQ(c.ReadRegINI("Empty", "x"), "");  // an existing empty text
  EXPECT_EQ(c.ReadRegINI("Missing", "x"), "x");
  EXPECT_EQ(c.ReadRegINI("On", "x"), "x");  // a number is no text
  EXPECT_TRUE(c.ReadRegINI("Text", true));  // text is no number: the default
  EXPECT_FALSE(c.ReadRegINI("Text", false));
  EXPECT_TRUE(c.ReadRegINI("", true));

  Put("Big", TStoreValue::FromNumber(-7), "\\Software\\Cam");
  EXPECT_TRUE(c.ReadRegINI("Big", false));  // any non-zero number is true
}

#ifndef _WIN32
// Until the first write the damaged store gives the defaults; that write sets it aside and
// starts a fresh store, so settings are kept again.
TEST_F(ZelFormSRTest, TypedSettingsOnADamagedStoreGiveDefaultsThenAreKeptAgain) {
  std::filesystem::create_directories(std::filesystem::path(userData.storePath).parent_path());
  WriteAll(userData.storePath, "this is not a database..............................................................");
  TZelFormSR c(&form, app, Services());
  EXPECT_EQ(c.ReadRegINI("k", 5), 5);
  EXPECT_EQ(c.ReadRegINI("k", "d"), "d");
  EXPECT_TRUE(c.ReadRegINI("k", true));
  EXPECT_TRUE(c.SaveRegINI("k", 1));
  EXPECT_TRUE(c.SaveRegINI("b", false));
  EXPECT_EQ(c.ReadRegINI("k", 5), 1);
  EXPECT_FALSE(c.ReadRegINI("b", true));
}
#endif

// --- Autostart ---

TEST_F(ZelFormSRTest, RunNameTable) {
  struct Case {
    const char* exe;
    const char* custom;
    const char* runName;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/opt/pavorik/Cam.exe", "", "Cam", {"/opt/pavorik/Cam.exe"}},
      {"/opt/pavorik/Cam.EXE", "", "Cam.EXE", {"/opt/pavorik/Cam.EXE"}},
      {"/opt/pavorik/Cam.exe.exe", "", "Cam", {"/opt/pavorik/Cam.exe.exe"}},
      {"/opt/pavorik/pavorik", "  ", "pavorik", {"/opt/pavorik/pavorik"}},
      {"/opt/my apps/Cam", "", "Cam", {"/opt/my apps/Cam"}},  // the program's own path is one argument
      {"/opt/pavorik/Cam.exe", "/opt/apps/Viewer.exe", "Viewer", {"/opt/apps/Viewer.exe"}},
      {"/opt/pavorik/Cam.exe", "C:\\Apps\\Viewer.exe ", "Viewer", {"C:\\Apps\\Viewer.exe"}},
      {"/opt/pavorik/Cam.exe", "D:Viewer.tar.gz", "Viewer.tar", {"D:Viewer.tar.gz"}},
      {"/opt/pavorik/Cam.exe", "/opt/apps/Viewer --min", "Viewer --min", {"/opt/apps/Viewer", "--min"}},
  };
  for (const auto& k : cases) {
    app.exeName = k.exe;
    TZelFormSR c(&form, app, Services());
    c.SetCustomRunAppName(k.custom);
    EXPECT_EQ(c.RunName(), k.runName) << k.exe << " " << k.custom;
    std::vector<std::string> arguments;
    std::string error;
    EXPECT_TRUE(c.RunArguments(arguments, error)) << error;
    EXPECT_EQ(arguments, k.arguments);
  }
}

TEST_F(ZelFormSRTest, StartWithWindowsAddsAndRemovesTheRegistration) {
  {
    TZelFormSR c(&form, app, Services());
    EXPECT_FALSE(c.StartWithWindows());
    c.SetStartWithWindows(true);
    EXPECT_EQ(userData.Registered("Cam"), "\"/opt/pavorik/Cam.exe\"");
    EXPECT_TRUE(c.StartWithWindows());
  }
  {
    // A fresh component believes it is off: writing false does nothing...
    TZelFormSR c(&form, app, Services());
    c.SetStartWithWindows(false);
    EXPECT_TRUE(userData.Registered("Cam"));
    // ...until it has read the state.
    EXPECT_TRUE(c.StartWithWindows());
    c.SetStartWithWindows(false);
    EXPECT_FALSE(userData.Registered("Cam"));
    EXPECT_FALSE(c.StartWithWindows());
  }
}

TEST_F(ZelFormSRTest, StartWithWindowsLeavesAnExistingRegistrationAlone) {
  std::string error;
  ASSERT_TRUE(userData.Autostart()->Add("Viewer", {"/somewhere/else"}, error));
  const auto before = userData.Registered("Viewer");
  TZelFormSR c(&form, app, Services());
  c.SetCustomRunAppName("/opt/apps/Viewer.exe");
  c.SetStartWithWindows(true);
  EXPECT_EQ(userData.Registered("Viewer"), before);

  c.SetStartWithWindows(false);
  c.SetCustomRunAppName("\"/opt/my apps/Viewer.exe\"");
  c.SetStartWithWindows(true);
  EXPECT_EQ(userData.Registered("Viewer"), "\"/opt/my apps/Viewer.exe\"");
}

// A custom command with arguments starts the program with those arguments; one that the
// registration cannot carry safely raises with the reason and writes nothing.
TEST_F(ZelFormSRTest, StartWithWindowsCustomCommandWithArguments) {
  TZelFormSR c(&form, app, Services());
  c.SetCustomRunAppName("/opt/apps/Viewer --camera 127.0.0.10 --title \"Front door\"");
  c.SetStartWithWindows(true);
  ASSERT_EQ(userData.RegistrationCount(), 1u);
  EXPECT_EQ(userData.Registered(c.RunName()),
            "\"/opt/apps/Viewer\" \"--camera\" \"127.0.0.10\" \"--title\" \"Front door\"");

  std::vector<std::string> refused = {"/opt/apps/Viewer --title \"Front door", "/opt/apps/Viewer\n--camera 1",
                                      "/opt/apps/Viewer \"a\tb\""};
#ifdef _WIN32
  refused.push_back("\"/opt/apps/Vi\\\"ewer\"");  // no Windows path holds a quote
#else
  refused.push_back("/opt/apps/Vi=ewer");  // an Exec line's program holds no '='
#endif
  for (const auto& command : refused) {
    TZelFormSR other(&form, app, Services());
    other.SetCustomRunAppName(command);
    try {
      other.SetStartWithWindows(true);
      ADD_FAILURE() << "written: " << command;
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find("autostart command"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(other.StartWithWindows()) << command;
  }
  EXPECT_EQ(userData.RegistrationCount(), 1u);
}

// A registration that cannot be written raises; the component already holds the new state.
TEST_F(ZelFormSRTest, StartWithWindowsFailureRaises) {
  userData.BlockRegistrations();
  TZelFormSR c(&form, app, Services());
  EXPECT_THROW(c.SetStartWithWindows(true), ERegistryException);
  c.SetStartWithWindows(true);  // the field says on: nothing more is tried
  EXPECT_FALSE(c.StartWithWindows());
}

TEST_F(ZelFormSRTest, IsWindowsAdminAsksTheInjectedCheck) {
  for (bool admin : {true, false}) {
    TFormStateServices s = Services();
    s.IsAdministrator = [admin] { return admin; };
    TZelFormSR c(&form, app, s);
    EXPECT_EQ(c.IsWindowsAdmin(), admin);
  }
  TFormStateServices s = Services();
  s.IsAdministrator = []() -> bool { throw std::runtime_error("no token"); };
  EXPECT_FALSE(TZelFormSR(&form, app, s).IsWindowsAdmin());
}

}  // namespace
}  // namespace pavorik
