#pragma once
// Windows only: starting a program at logon through the Run key of the current user, one
// string value a program, named by its run name and holding its command line.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "formstate/autostart.h"
#include "formstate/registry_user_store.h"

namespace pavorik {

class RunKeyAutostart : public TAutostart {
 public:
  static constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  // root: the branch that holds the Run key; tests give another.
  explicit RunKeyAutostart(HKEY root = HKEY_CURRENT_USER) : FStore(root) {}

  bool Exists(const std::string& RunName) override;
  bool Add(const std::string& RunName, const std::vector<std::string>& Arguments, std::string& error) override;
  bool Delete(const std::string& RunName, std::string& error) override;

 private:
  RegistryUserStore FStore;
};

namespace formstate {

// One argument after the program, quoted by the rules that Windows programs use to split
// their command line (CommandLineToArgvW): in double quotes, a '"' as \", and backslashes
// doubled where they come before a quote.
std::string QuoteWindowsArgument(const std::string& argument);

// The command line of the Run value: the program in double quotes, so that a folder with
// blanks never starts another program (C:\Program.exe for C:\Program Files\...), then
// each argument quoted. Nothing when the command cannot be carried safely: no program, a
// '"' in the program (no Windows path holds one and it would end the quoting), or a control
// character anywhere; error then tells why.
std::optional<std::string> RunCommandValue(const std::vector<std::string>& arguments, std::string& error);

}  // namespace formstate

}  // namespace pavorik
