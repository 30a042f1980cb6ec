/*
 * Hands an address to a new window, either through the launcher's own window opening or through
 * data.dat plus a new process. The reading side takes the file's first line and empties the file
 * only while it still holds that same address.
 */
#include "common/open_in_new_window.h"

#include "common/files.h"

namespace korvane {

bool OpenInNewWindow(std::string_view address, const std::string& stateFolder,
                     const std::string& programFolder, Launcher& launcher) {
  std::string line(address);
  // One line: a break inside the address would hand the next window a cut address.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  if (launcher.OpenWindow(line)) return true;
  // The file is written before the start so that the new process finds the address; a failed write
  // returns before anything is started.
  if (!WriteFileAtomic(stateFolder + std::string(NewWindowFileName), line + "\r\n")) return false;
  launcher.Start(programFolder + std::string(KorvaneExecutableName));
  return true;
}

std::string NewWindowAddress(const std::string& stateFolder) {
  auto text = ReadWholeFile(stateFolder + std::string(NewWindowFileName));
  if (!text || text->empty()) return {};
  std::string first = text->substr(0, text->find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  return first;
}

void ClearNewWindowAddress(const std::string& stateFolder, const std::string& address) {
  if (address.empty() || NewWindowAddress(stateFolder) != address) return;
  WriteFileAtomic(stateFolder + std::string(NewWindowFileName), "");
}

std::string TakeNewWindowAddress(const std::string& stateFolder) {
  std::string first = NewWindowAddress(stateFolder);
  ClearNewWindowAddress(stateFolder, first);
  return first;
}

}  // namespace korvane
