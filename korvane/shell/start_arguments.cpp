/*
 * Builds the list of addresses a start opens and offers them one at a time to the running process.
 */
#include "korvane/shell/start_arguments.h"

#include <QUrl>

#include "korvane/shell/single_instance.h"

namespace korvane::shell {

std::vector<std::string> StartAddresses(const std::string& handedOver, const QStringList& arguments,
                                        const QString& currentFolder) {
  std::vector<std::string> addresses;
  if (!handedOver.empty()) addresses.push_back(handedOver);
  for (const QString& argument : arguments) {
    const QString text = argument.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('-'))) continue;
    // A bare word or a path becomes a URL, and a relative file is resolved against currentFolder;
    // invalid results are dropped.
    const QUrl url = QUrl::fromUserInput(text, currentFolder);
    if (url.isValid()) addresses.push_back(url.toString(QUrl::FullyEncoded).toStdString());
  }
  if (addresses.empty()) addresses.emplace_back();
  return addresses;
}

bool HandOverEach(SingleInstance& instance, const std::vector<std::string>& addresses) {
  bool first = true, taken = false;
  for (const std::string& address : addresses) {
    const bool handed = instance.HandOver(address);
    // Only the first hand-over sets the result. If it fails, nothing more is sent; once it has
    // succeeded, later failures neither stop the loop nor change the return value.
    if (first) taken = handed;
    first = false;
    if (!taken) break;
  }
  return taken;
}

}  // namespace korvane::shell
