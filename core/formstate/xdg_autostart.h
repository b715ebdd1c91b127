#pragma once
// Starting a program at logon on Linux desktops: XDG autostart entries.
#include <optional>
#include <string>
#include <vector>

#include "formstate/autostart.h"

namespace pavorik {

// XDG autostart entries: <folder>/<run name>.desktop with the program and its arguments in
// its Exec line, each quoted on its own.
class XdgAutostart : public TAutostart {
 public:
  explicit XdgAutostart(std::string Folder) : FFolder(std::move(Folder)) {}

  const std::string& Folder() const { return FFolder; }
  // The entry file of a run name; empty when the run name cannot name a file.
  std::string EntryPath(const std::string& RunName) const;

  bool Exists(const std::string& RunName) override;
  bool Add(const std::string& RunName, const std::vector<std::string>& Arguments, std::string& error) override;
  bool Delete(const std::string& RunName, std::string& error) override;

 private:
  std::string FFolder;
};

namespace formstate {

// One argument of an Exec line: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash and '%' doubled, so that it reaches the program as written.
std::string QuoteExecArgument(const std::string& argument);

// A string value of a desktop entry: '\' doubled, line breaks and tabs as \n, \r and \t,
// a leading blank as \s.
std::string EscapeDesktopValue(const std::string& value);

// The Exec line's command: each argument quoted. Nothing when the arguments cannot be
// carried safely: no program, a program name with '=' (the entry's rules forbid it), or a
// control character anywhere (a line break would end the line, and launchers differ in
// how they read the rest); error then tells why.
std::optional<std::string> ExecValue(const std::vector<std::string>& arguments, std::string& error);

// The whole entry file for a run name and an Exec command from ExecValue.
std::string DesktopEntryText(const std::string& RunName, const std::string& Exec);

}  // namespace formstate

}  // namespace pavorik
