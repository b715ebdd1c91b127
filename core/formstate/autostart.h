#pragma once
// Starting a program when the user logs on: registrations by run name, each holding
// the command that starts the program. Windows keeps them in the Run key of the
// current user; Linux desktops read XDG autostart entries.
#include <string>

namespace pavorik {

class TAutostart {
 public:
  virtual ~TAutostart() = default;

  // Whether a registration of that name exists.
  virtual bool Exists(const std::string& RunName) = 0;
  // Registers command under the run name, replacing one of the same name.
  virtual bool Add(const std::string& RunName, const std::string& Command, std::string& error) = 0;
  // Removes the registration; true when it is gone afterwards (also when there was none).
  virtual bool Delete(const std::string& RunName, std::string& error) = 0;
};

// XDG autostart entries: <folder>/<run name>.desktop with the command in its Exec line.
// The command is the program file to start, quoted as one argument.
class XdgAutostart : public TAutostart {
 public:
  explicit XdgAutostart(std::string Folder) : FFolder(std::move(Folder)) {}

  const std::string& Folder() const { return FFolder; }
  // The entry file of a run name; empty when the run name cannot name a file.
  std::string EntryPath(const std::string& RunName) const;

  bool Exists(const std::string& RunName) override;
  bool Add(const std::string& RunName, const std::string& Command, std::string& error) override;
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

// The whole entry file for a run name and a command.
std::string DesktopEntryText(const std::string& RunName, const std::string& Command);

}  // namespace formstate

}  // namespace pavorik
