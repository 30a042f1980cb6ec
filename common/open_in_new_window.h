#pragma once
// Opening an address in a new program window: the address goes into "data.dat", which the
// next window to start reads first, and the program is started again.
#include <string>
#include <string_view>

#include "common/launcher.h"

namespace korvane {

inline constexpr std::string_view NewWindowFileName = "data.dat";
inline constexpr std::string_view KorvaneExecutableName = "korvane";

// Writes stateFolder + "data.dat" with the address as its only line (CR LF), then starts
// programFolder + "korvane". A failed start is not reported; false only when the file could
// not be written (nothing is started then).
bool OpenInNewWindow(std::string_view address, const std::string& stateFolder,
                     const std::string& programFolder, Launcher& launcher);

// The address a starting window opens first: the first line of "data.dat" (the file is then
// rewritten empty), or nothing when the file is missing or empty.
std::string TakeNewWindowAddress(const std::string& stateFolder);

}  // namespace korvane
