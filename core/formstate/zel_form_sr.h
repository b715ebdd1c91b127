#pragma once
// TZelFormSR: placed on a form, it restores the form's size and position (or its
// maximized state) each time the form is shown and saves them when the form is
// destroyed, in the current user's store (the default) or in an INI file. It also reads
// and writes typed settings of the program, switches starting the program at logon and
// tells whether the user is an administrator.
//
// Everything runs on the thread that owns the form. The form must outlive the component.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formstate/autostart.h"
#include "formstate/ini_file.h"
#include "formstate/user_store.h"
#include "platform/application.h"
#include "platform/form.h"

namespace pavorik {

// Where the INI file name comes from.
enum class TApplicationIniName : std::uint8_t {
  asAppIniName = 0,  // the program's own path with the extension ".ini"
  asCustom = 1,      // whatever IniFileName holds
};

// The owner is not a form.
class EInvalidCast : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An INI entry could not be written.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The logon start registration could not be changed.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the component reaches besides the form and the application. Empty members get
// the platform's own (formstate/default_services.h): the per-user store, the logon start
// and the operating system's administrator check.
struct TFormStateServices {
  std::shared_ptr<TUserStore> UserStore;
  std::shared_ptr<TAutostart> Autostart;
  std::function<bool()> IsAdministrator;
};

class TZelFormSR : public TComponent {
 public:
  // IniFileName's placeholder for the program-named INI file.
  static constexpr const char* kAppIniName = "[ApplicationExeName.ini]";

  // AOwner must be a form (EInvalidCast otherwise). Sets the form's placement to
  // poDefaultPosOnly. A component created in code is never hooked to the form's events;
  // one read with its form is hooked by Loaded.
  TZelFormSR(TComponent* AOwner, Application& App, TFormStateServices Services = {});
  ~TZelFormSR() override;
  TZelFormSR(const TZelFormSR&) = delete;
  TZelFormSR& operator=(const TZelFormSR&) = delete;

  // Hooks the form's OnShow, OnCloseQuery and OnDestroy and creates the INI accessor,
  // when the component was loaded with its form outside design mode.
  void Loaded() override;

  // --- Properties ---
  bool RestoreOnlyPosition() const { return FRestoreOnlyPosition; }
  void SetRestoreOnlyPosition(bool value) { FRestoreOnlyPosition = value; }

  const std::string& IniFileName() const { return FIniFileName; }
  // Anything but the placeholder (blanks around it ignored) switches TypeIniName to asCustom.
  void SetIniFileName(const std::string& value);

  TApplicationIniName TypeIniName() const { return FTypeIniName; }
  void SetTypeIniName(TApplicationIniName value);

  bool UseRegistry() const { return FUseRegistry; }
  void SetUseRegistry(bool value) { FUseRegistry = value; }

  // Reading asks the store every time; writing registers or removes the logon start.
  // A write that cannot register or remove it throws ERegistryException.
  bool StartWithWindows();
  void SetStartWithWindows(bool value);

  const std::string& CustomRunAppName() const { return FCustomRunAppName; }
  void SetCustomRunAppName(std::string value) { FCustomRunAppName = std::move(value); }

  const std::string& Version() const { return FVersion; }

  // --- Geometry ---
  // Saves the form's geometry if it was restored or reset before. In the INI store a
  // failed write throws EIniFileException; in the user store it is skipped.
  void SavePos();
  // Applies the stored geometry, or centres the form when nothing is stored.
  void RestorePos();
  // Centres the form on the screen without reading or writing anything.
  void ResetPos();

  // A geometry value of the form key; default when missing, not decimal text or unreadable.
  std::int32_t ReadPosValue(const std::string& key, std::int32_t Default);
  // Writes a geometry value as decimal text; false on failure or an empty key.
  bool SavePosValue(const std::string& key, std::int32_t value);

  // --- Typed settings in the program key (never throw) ---
  std::int32_t ReadRegINI(const std::string& key, std::int32_t Default);
  std::string ReadRegINI(const std::string& key, const std::string& Default);
  std::string ReadRegINI(const std::string& key, const char* Default) { return ReadRegINI(key, std::string(Default)); }
  bool ReadRegINI(const std::string& key, bool Default);
  bool SaveRegINI(const std::string& key, std::int32_t value);
  bool SaveRegINI(const std::string& key, const std::string& value);
  bool SaveRegINI(const std::string& key, const char* value) { return SaveRegINI(key, std::string(value)); }
  bool SaveRegINI(const std::string& key, bool value);

  bool IsWindowsAdmin();

  // --- Names the store is built from ---
  // The program file's name less its last four characters.
  std::string ProgramKeyName() const;
  // The form key as last built ("\Software\<program>\<form>[_<ini name>]").
  const std::string& AppRegKey() const { return FAppRegKey; }
  // The program key ("\Software\<program>"); empty in design mode.
  const std::string& MainAppRegKey() const { return FMainAppRegKey; }
  // The logon start registration's name.
  std::string RunName() const;
  // The program to start at logon and its arguments: the program's own path alone, or
  // CustomRunAppName split as a command line (see formstate/command_line.h). False, with
  // the reason in error, when the custom command cannot be split.
  bool RunArguments(std::vector<std::string>& arguments, std::string& error) const;

  // The INI accessor; null until Loaded or until the INI store is first used.
  TIniFile* IniFile() const { return FIniFile.get(); }

 protected:
  bool bPosCanSave = false;  // true once RestorePos ran; the OnDestroy handler saves only then

 private:
  std::string BuildFormKey() const;
  TIniFile& IniStore();
  std::string IniFilePath() const;
  void HookMasterForm();
  void UnhookMasterForm();
  void MasterFormShow(TObject* Sender);
  void MasterFormCloseQuery(TObject* Sender, bool& CanClose);
  void MasterFormDestroy(TObject* Sender);
  void ReportException(const std::function<void()>& action);
  TStoreRead ReadProgramValue(const std::string& key);
  bool WriteProgramValue(const std::string& key, const TStoreValue& value);

  Application& FApp;
  TFormStateServices FServices;

  std::string FIniFileName;
  TApplicationIniName FTypeIniName = TApplicationIniName::asAppIniName;
  TForm* FMasterForm = nullptr;
  bool FUseRegistry = true;
  std::string FAppRegKey;
  std::string FCustomRunAppName;
  bool FStartWithWindows = false;
  std::string FMainAppRegKey;
  bool bWasReadPos = false;
  bool FRestoreOnlyPosition = false;
  TNotifyEvent FSaveFormShow;
  TCloseQueryEvent FSaveFormCloseQuery;
  TNotifyEvent FSaveFormDestroy;
  std::string FVersion;
  bool FHooked = false;
  std::unique_ptr<TIniFile> FIniFile;
};

}  // namespace pavorik
