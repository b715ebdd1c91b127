#include "formstate/zel_form_sr.h"

#include "formstate/admin_check.h"
#include "formstate/command_line.h"
#include "formstate/default_services.h"
#include "formstate/text_util.h"
#include "platform/utf8_path.h"

namespace pavorik {

namespace {

TForm* OwnerForm(TComponent* owner) {
  if (owner == nullptr) throw EInvalidCast("TZelFormSR needs an owner form");
  auto* form = dynamic_cast<TForm*>(owner);
  if (form == nullptr) throw EInvalidCast("Invalid class typecast");
  return form;
}

}  // namespace

TZelFormSR::TZelFormSR(TComponent* AOwner, Application& App, TFormStateServices Services)
    : TComponent(AOwner), FApp(App), FServices(std::move(Services)) {
  TForm* form = OwnerForm(AOwner);
  // A component placed on a form in the designer is in design mode with it.
  if (form->Designing()) SetDesigning(true);
  if (!FServices.UserStore) FServices.UserStore = formstate::MakeDefaultUserStore();
  if (!FServices.Autostart) FServices.Autostart = formstate::MakeDefaultAutostart();

  bWasReadPos = false;
  FVersion = "1.3";
  // The window system picks the first place; the form keeps its designed size.
  form->SetPosition(TPosition::poDefaultPosOnly);
  FIniFileName = kAppIniName;
  FUseRegistry = true;
  if (!Designing()) {
    FMasterForm = form;
    FRestoreOnlyPosition = false;
    FAppRegKey = "\\Software\\" + ProgramKeyName() + "\\" + form->Name();
    FMainAppRegKey = "\\Software\\" + ProgramKeyName();
    bPosCanSave = false;
    FStartWithWindows = false;
  }
}

TZelFormSR::~TZelFormSR() {
  if (!Designing()) UnhookMasterForm();
}

void TZelFormSR::Loaded() {
  const bool wasLoading = Loading();
  TComponent::Loaded();
  if (!Designing() && wasLoading) {
    HookMasterForm();
    FIniFile = std::make_unique<TIniFile>(IniFilePath());
  }
}

// --- Properties ---

void TZelFormSR::SetIniFileName(const std::string& value) {
  if (formstate::Trim(value) != kAppIniName) FTypeIniName = TApplicationIniName::asCustom;
  if (FTypeIniName == TApplicationIniName::asCustom) {
    FIniFileName = value;
  } else if (Designing()) {
    FIniFileName = kAppIniName;
  } else {
    FIniFileName = formstate::ChangeFileExt(FApp.ExeName(), ".ini");
  }
}

void TZelFormSR::SetTypeIniName(TApplicationIniName value) {
  FTypeIniName = value;
  if (value == TApplicationIniName::asAppIniName) SetIniFileName(kAppIniName);
}

// --- Names ---

std::string TZelFormSR::ProgramKeyName() const {
  return formstate::DropLastChars(formstate::ExtractFileName(FApp.ExeName()), 4);
}

std::string TZelFormSR::BuildFormKey() const {
  std::string key = "\\Software\\" + ProgramKeyName() + "\\" + FMasterForm->Name();
  if (FTypeIniName == TApplicationIniName::asCustom) key += "_" + FIniFileName;
  return key;
}

std::string TZelFormSR::RunName() const {
  const std::string custom = formstate::Trim(FCustomRunAppName);
  if (custom.empty()) {
    std::string name = formstate::ExtractFileName(FApp.ExeName());
    auto exe = name.find(".exe");  // case-sensitive, first occurrence
    return exe == std::string::npos ? name : name.substr(0, exe);
  }
  // The file name part of the custom command, whichever separator its folders use.
  std::string name = custom;
  auto slash = name.find_last_of("\\:/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

bool TZelFormSR::RunArguments(std::vector<std::string>& arguments, std::string& error) const {
  // The program's own path is one argument, blanks and all; a custom command is a command line.
  if (formstate::Trim(FCustomRunAppName).empty()) {
    arguments = {FApp.ExeName()};
    return true;
  }
  return formstate::SplitCommandLine(FCustomRunAppName, arguments, error);
}

// --- Geometry ---

std::string TZelFormSR::IniFilePath() const {
  const std::string exe = FApp.ExeName();
  // The placeholder names the program's own INI file, not a file called by it.
  if (FIniFileName == kAppIniName) return formstate::ChangeFileExt(exe, ".ini");
  // A relative name lies beside the program, wherever the program was started from; a name
  // with a drive or a root folder (on Windows also "D:x.ini" and "\x.ini") is taken as it is.
  const std::filesystem::path name = PathFromUtf8(FIniFileName);
  if (!FIniFileName.empty() && !name.has_root_name() && !name.has_root_directory()) {
    for (std::size_t i = exe.size(); i > 0; --i) {
      if (IsPathDelimiter(exe[i - 1])) return exe.substr(0, i) + FIniFileName;
    }
  }
  return FIniFileName;
}

TIniFile& TZelFormSR::IniStore() {
  // A component created in code has no accessor yet: make one on first use.
  if (!FIniFile) FIniFile = std::make_unique<TIniFile>(IniFilePath());
  return *FIniFile;
}

void TZelFormSR::RestorePos() {
  bPosCanSave = true;
  if (FMasterForm == nullptr) return;  // design mode: no form to move
  TForm& form = *FMasterForm;
  if (FUseRegistry) {
    FAppRegKey = BuildFormKey();
    const std::int32_t maximized = ReadPosValue("maximized", 0);
    if ((maximized & 0xFF) == static_cast<int>(TWindowState::wsMaximized)) {
      form.SetWindowState(TWindowState::wsMaximized);
    } else {
      if (!FRestoreOnlyPosition) {
        form.SetWidth(ReadPosValue("Width", form.Width()));
        form.SetHeight(ReadPosValue("Height", form.Height()));
      }
      form.SetTop(ReadPosValue("Top", (form.ScreenHeight() - form.Height()) / 2));
      form.SetLeft(ReadPosValue("Left", (form.ScreenWidth() - form.Width()) / 2));
    }
  } else {
    TIniFile& ini = IniStore();
    const std::string section = form.Name();
    if (!FRestoreOnlyPosition) {
      form.SetWidth(ini.ReadInteger(section, "Width", form.Width()));
      form.SetHeight(ini.ReadInteger(section, "Height", form.Height()));
    }
    form.SetTop(ini.ReadInteger(section, "Top", (form.ScreenHeight() - form.Height()) / 2));
    form.SetLeft(ini.ReadInteger(section, "Left", (form.ScreenWidth() - form.Width()) / 2));
  }
  bWasReadPos = true;
}

void TZelFormSR::SavePos() {
  if (FMasterForm == nullptr) return;
  TForm& form = *FMasterForm;
  const TWindowState state = form.WindowState();
  if (!bWasReadPos) return;
  if (FUseRegistry) {
    FAppRegKey = BuildFormKey();
    // Each value on its own: one that fails does not keep the others from being saved.
    SavePosValue("maximized", static_cast<std::int32_t>(state));
    SavePosValue("Width", form.Width());
    SavePosValue("Height", form.Height());
    SavePosValue("Top", form.Top());
    SavePosValue("Left", form.Left());
  } else {
    TIniFile& ini = IniStore();
    const std::string section = form.Name();
    const std::pair<const char*, int> entries[] = {
        {"Top", form.Top()}, {"Left", form.Left()}, {"Width", form.Width()}, {"Height", form.Height()}};
    for (const auto& [key, value] : entries) {
      std::string error;
      if (!ini.WriteInteger(section, key, value, &error)) throw EIniFileException(error);
    }
  }
}

void TZelFormSR::ResetPos() {
  if (FMasterForm != nullptr) {
    TForm& form = *FMasterForm;
    form.SetTop(form.ScreenHeight() / 2 - form.Height() / 2);
    form.SetLeft(form.ScreenWidth() / 2 - form.Width() / 2);
  }
  bWasReadPos = true;
}

std::int32_t TZelFormSR::ReadPosValue(const std::string& key, std::int32_t Default) {
  if (key.empty()) return Default;
  try {
    TStoreRead read = FServices.UserStore->ReadValue(FAppRegKey, key);
    // A missing value reads as empty text, which is no integer; a number value is no text.
    if (read.Status != TStoreReadStatus::Found || read.Value.Type != TRegDataType::rdString) return Default;
    return formstate::TextToInt(read.Value.Text).value_or(Default);
  } catch (...) {
    return Default;
  }
}

bool TZelFormSR::SavePosValue(const std::string& key, std::int32_t value) {
  if (key.empty()) return false;
  try {
    return FServices.UserStore->WriteValue(FAppRegKey, key, TStoreValue::FromText(std::to_string(value)));
  } catch (...) {
    return false;
  }
}

// --- Hooks ---

void TZelFormSR::HookMasterForm() {
  if (Designing() || FMasterForm == nullptr || FHooked) return;
  TForm& form = *FMasterForm;
  FSaveFormShow = std::move(form.OnShow);
  form.OnShow = [this](TObject* Sender) { MasterFormShow(Sender); };
  FSaveFormCloseQuery = std::move(form.OnCloseQuery);
  form.OnCloseQuery = [this](TObject* Sender, bool& CanClose) { MasterFormCloseQuery(Sender, CanClose); };
  FSaveFormDestroy = std::move(form.OnDestroy);
  form.OnDestroy = [this](TObject* Sender) { MasterFormDestroy(Sender); };
  FHooked = true;
}

void TZelFormSR::UnhookMasterForm() {
  // Only what was taken is given back; a component never hooked leaves the slots alone.
  if (!FHooked || FMasterForm == nullptr) return;
  FMasterForm->OnShow = std::move(FSaveFormShow);
  FMasterForm->OnCloseQuery = std::move(FSaveFormCloseQuery);
  FMasterForm->OnDestroy = std::move(FSaveFormDestroy);
  FHooked = false;
}

void TZelFormSR::ReportException(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    FApp.HandleException(e);
  } catch (...) {
    FApp.HandleException(std::runtime_error("unknown exception in TZelFormSR"));
  }
}

void TZelFormSR::MasterFormShow(TObject* Sender) {
  if (FMasterForm != nullptr) ReportException([this] { RestorePos(); });
  if (FSaveFormShow) FSaveFormShow(Sender);
}

void TZelFormSR::MasterFormCloseQuery(TObject* Sender, bool& CanClose) {
  if (FSaveFormCloseQuery) FSaveFormCloseQuery(Sender, CanClose);
}

void TZelFormSR::MasterFormDestroy(TObject* Sender) {
  if (FMasterForm != nullptr && bPosCanSave) ReportException([this] { SavePos(); });
  if (FSaveFormDestroy) FSaveFormDestroy(Sender);
}

// --- Typed settings ---

TStoreRead TZelFormSR::ReadProgramValue(const std::string& key) {
  if (key.empty() || FMainAppRegKey.empty()) return {};
  try {
    return FServices.UserStore->ReadValue(FMainAppRegKey, key);
  } catch (...) {
    return {};
  }
}

bool TZelFormSR::WriteProgramValue(const std::string& key, const TStoreValue& value) {
  // Without a program key the values would land in the root of the user's store.
  if (key.empty() || FMainAppRegKey.empty()) return false;
  try {
    return FServices.UserStore->WriteValue(FMainAppRegKey, key, value);
  } catch (...) {
    return false;
  }
}

std::int32_t TZelFormSR::ReadRegINI(const std::string& key, std::int32_t Default) {
  TStoreRead read = ReadProgramValue(key);
  if (read.Status != TStoreReadStatus::Found || read.Value.Type != TRegDataType::rdString) return Default;
  return formstate::TextToInt(read.Value.Text).value_or(Default);
}

std::string TZelFormSR::ReadRegINI(const std::string& key, const std::string& Default) {
  TStoreRead read = ReadProgramValue(key);
  if (read.Status != TStoreReadStatus::Found || read.Value.Type != TRegDataType::rdString) return Default;
  return read.Value.Text;
}

bool TZelFormSR::ReadRegINI(const std::string& key, bool Default) {
  TStoreRead read = ReadProgramValue(key);
  if (read.Status != TStoreReadStatus::Found || read.Value.Type != TRegDataType::rdInteger) return Default;
  return read.Value.Number != 0;
}

bool TZelFormSR::SaveRegINI(const std::string& key, std::int32_t value) {
  return WriteProgramValue(key, TStoreValue::FromText(std::to_string(value)));
}

bool TZelFormSR::SaveRegINI(const std::string& key, const std::string& value) {
  return WriteProgramValue(key, TStoreValue::FromText(value));
}

bool TZelFormSR::SaveRegINI(const std::string& key, bool value) {
  return WriteProgramValue(key, TStoreValue::FromNumber(value ? 1 : 0));
}

// --- Autostart and administrator ---

bool TZelFormSR::StartWithWindows() {
  FStartWithWindows = FServices.Autostart->Exists(RunName());
  return FStartWithWindows;
}

void TZelFormSR::SetStartWithWindows(bool value) {
  // Compared with the last known state, not with the store.
  if (value == FStartWithWindows) return;
  if (Designing()) {
    FApp.ShowMessage("Set only in Runtime");
    return;
  }
  FStartWithWindows = value;
  const std::string name = RunName();
  std::string error;
  if (value) {
    // A registration of the same name is left as it is, whatever it starts.
    if (FServices.Autostart->Exists(name)) return;
    std::vector<std::string> arguments;
    if (!RunArguments(arguments, error) || !FServices.Autostart->Add(name, arguments, error))
      throw ERegistryException(error);
  } else if (!FServices.Autostart->Delete(name, error)) {
    throw ERegistryException(error);
  }
}

bool TZelFormSR::IsWindowsAdmin() {
  try {
    return FServices.IsAdministrator ? FServices.IsAdministrator() : formstate::IsAdministrator();
  } catch (...) {
    return false;
  }
}

}  // namespace pavorik
