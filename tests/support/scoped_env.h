#pragma once
// Sets or (with no value) clears an environment variable until the end of its scope.
#include <cstdlib>
#include <optional>
#include <string>

namespace pavorik::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable on Windows.
    ::_putenv_s(name_, value ? value->c_str() : "");
#else
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
#endif
  }

  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace pavorik::testing
