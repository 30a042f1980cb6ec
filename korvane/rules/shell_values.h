#pragma once
// Small values the shell computes: message-box lines, the version line, the window size
// limits, the engine version and the Go button rule.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::rules {

inline constexpr std::string_view ProgramVersion = "70003";

// Cuts at every "___": each piece followed by the mark becomes a line, lines are joined with
// CR LF, the text after the last mark is dropped.
std::string ExpandLineMarks(std::string_view text);

// "Korvane v7.0.3" for "70003"; "Korvane v?" when the stored text is not a version number.
std::string AboutVersionLine(std::string_view storedVersion);

struct WindowSize {
  int width, height;
};
inline constexpr int DefaultWindowWidth = 840;
inline constexpr int DefaultWindowHeight = 630;
inline constexpr int MinimumWindowSide = 400;
// The stored size applied within its limits.
WindowSize RestoredWindowSize(int storedWidth, int storedHeight);
// The width and height a window manager's frame adds, from its four margins; zero while the
// frame is not known. While the window manager reparents a new window, the margins asked for
// can come out below zero (the window's place measured against a parent not yet its frame),
// and a size fitted to them would be far off.
WindowSize FrameExtraSize(int left, int top, int right, int bottom);

// Major version of the embedded engine from its user agent ("... Chrome/102.0.5005.177 ...");
// 0 when it cannot be read.
int EngineMajorVersion(std::string_view userAgent);
// The engine-version warning of the empty pane is due below version 8.
inline bool EngineWarningNeeded(int majorVersion) { return majorVersion < 8; }

// Go is enabled while the address box holds more than three characters.
inline bool GoEnabled(std::size_t characters) { return characters > 3; }

}  // namespace korvane::rules
