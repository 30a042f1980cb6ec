/*
 * Returns the help page's fully encoded file address inside the program folder, with the fragment
 * attached only when one is given.
 */
#include "korvane/shell/help_page.h"

#include <QDir>
#include <QUrl>

namespace korvane::shell {

std::string HelpPageAddress(const std::string& programFolder, std::string_view fragment) {
  QUrl url = QUrl::fromLocalFile(
      QDir::cleanPath(QString::fromStdString(programFolder + std::string(HelpPageFileName))));
  if (!fragment.empty())
    url.setFragment(QString::fromUtf8(fragment.data(), static_cast<qsizetype>(fragment.size())));
  return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace korvane::shell
