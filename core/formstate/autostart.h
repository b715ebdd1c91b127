#pragma once
// Starting a program when the user logs on: registrations by run name, each holding
// the command that starts the program. Windows keeps them in the Run key of the
// current user; Linux desktops read XDG autostart entries.
#include <string>
#include <vector>

namespace pavorik {

class TAutostart {
 public:
  virtual ~TAutostart() = default;

  // Whether a registration of that name exists.
  virtual bool Exists(const std::string& RunName) = 0;
  // Registers the program to start (the first of Arguments) and its arguments under the
  // run name, replacing one of the same name. Each argument reaches the program as written.
  virtual bool Add(const std::string& RunName, const std::vector<std::string>& Arguments, std::string& error) = 0;
  // Removes the registration; true when it is gone afterwards (also when there was none).
  virtual bool Delete(const std::string& RunName, std::string& error) = 0;
};

}  // namespace pavorik
