#pragma once
// Opening an address in a new program window. Inside the running program the launcher opens
// the window itself. Another program, or a second start of this one, hands the address over
// through "data.dat", which the next window to start reads first.
#include <string>
#include <string_view>

#include "common/launcher.h"

namespace korvane {

inline constexpr std::string_view NewWindowFileName = "data.dat";
inline constexpr std::string_view KorvaneExecutableName = "korvane";

// Line breaks inside the address become blanks: it is one line wherever it goes. When the
// launcher opens windows of this program, it gets the address (no file, no new process).
// Otherwise writes stateFolder + "data.dat" with the address as its only line (CR LF), then
// starts programFolder + "korvane"; false only when the file could not be written (nothing is
// started then). A failed start is not reported.
bool OpenInNewWindow(std::string_view address, const std::string& stateFolder,
                     const std::string& programFolder, Launcher& launcher);

// The address a starting window opens first: the first line of "data.dat", or nothing when the
// file is missing or empty. The file is left as it is.
std::string NewWindowAddress(const std::string& stateFolder);
// Rewrites "data.dat" empty once its address was opened or handed over; not when another
// address has been written there meanwhile, nor when address is empty.
void ClearNewWindowAddress(const std::string& stateFolder, const std::string& address);
// Both: the address, and the file emptied.
std::string TakeNewWindowAddress(const std::string& stateFolder);

}  // namespace korvane
