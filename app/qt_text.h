#pragma once
// Texts between the core (UTF-8 in std::string) and Qt (QString).
#include <QString>
#include <string>

namespace pavorik {

inline QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace pavorik
