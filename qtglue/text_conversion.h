#pragma once
// Texts cross between the cores (std::string, UTF-8) and Qt (QString) here.
#include <QString>
#include <string>

namespace qtglue {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// A save dialog's filter as the programs name it, in Qt's form: "FLV Files|*.flv" ->
// "FLV Files (*.flv)"; "*.*|*.*" or none -> every file.
inline QString FileDialogFilter(const std::string& filter) {
  if (filter.empty() || filter == "*.*|*.*") return QStringLiteral("*");
  const std::size_t bar = filter.find('|');
  if (bar == std::string::npos) return Q(filter);
  return Q(filter.substr(0, bar)) + QStringLiteral(" (") + Q(filter.substr(bar + 1)) + QLatin1Char(')');
}

}  // namespace qtglue
