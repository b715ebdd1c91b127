#include "formstate/run_key_autostart.h"

namespace pavorik {

namespace formstate {

std::string QuoteWindowsArgument(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each one is doubled and the quote escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  // The closing quote follows: trailing backslashes must not escape it.
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::optional<std::string> RunCommandValue(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.empty() || arguments.front().empty()) {
    error = "the autostart command names no program";
    return std::nullopt;
  }
  if (arguments.front().find('"') != std::string::npos) {
    error = "the autostart command's program \"" + arguments.front() + "\" holds a '\"'";
    return std::nullopt;
  }
  std::string command;
  for (const auto& argument : arguments) {
    for (char c : argument) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f) {
        error = "the autostart command holds a control character (" + std::to_string(byte) +
                "), which a Run value cannot carry safely";
        return std::nullopt;
      }
    }
    // The program is read up to its closing quote, without escapes.
    command += command.empty() ? "\"" + argument + "\"" : " " + QuoteWindowsArgument(argument);
  }
  return command;
}

}  // namespace formstate

bool RunKeyAutostart::Exists(const std::string& RunName) {
  // An empty name is the key's default value, which registers no program.
  return !RunName.empty() && FStore.ReadValue(kRunKey, RunName).Status == TStoreReadStatus::Found;
}

bool RunKeyAutostart::Add(const std::string& RunName, const std::vector<std::string>& Arguments, std::string& error) {
  if (RunName.empty()) {
    error = "invalid run name \"\"";
    return false;
  }
  const auto command = formstate::RunCommandValue(Arguments, error);
  if (!command) return false;
  if (!FStore.WriteValue(kRunKey, RunName, TStoreValue::FromText(*command))) {
    error = "cannot write the Run value \"" + RunName + "\": " + FStore.LastError();
    return false;
  }
  return true;
}

bool RunKeyAutostart::Delete(const std::string& RunName, std::string& error) {
  if (RunName.empty()) return true;  // no registration can carry that name
  if (!FStore.DeleteValue(kRunKey, RunName)) {
    error = "cannot remove the Run value \"" + RunName + "\": " + FStore.LastError();
    return false;
  }
  return true;
}

}  // namespace pavorik
