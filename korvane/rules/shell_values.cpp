/*
 * Small pure helpers for the shell: message-box line breaks, the About version line, window size
 * limits, frame margins and the engine's major version. None of them keep state or touch files.
 */
#include "korvane/rules/shell_values.h"

#include <string>

#include "common/text.h"

namespace korvane::rules {

// Keeps only text ended by a mark, e.g. "a___b___c" gives "a\r\nb". The trailing "c" is dropped.
std::string ExpandLineMarks(std::string_view text) {
  static constexpr std::string_view kMark = "___";
  std::string out;
  bool first = true;
  std::size_t pos;
  while ((pos = text.find(kMark)) != std::string_view::npos) {
    if (!first) out += "\r\n";
    out.append(text.substr(0, pos));
    first = false;
    text.remove_prefix(pos + kMark.size());
  }
  return out;
}

std::string AboutVersionLine(std::string_view stored) {
  // Longer than nine digits cannot be a version.
  const auto number = stored.size() <= 9 ? WholeNumber(stored) : std::nullopt;
  // Four digits or fewer would give a zero major version, e.g. "7000" would read as v0.70, so such
  // text is rejected.
  if (!number || stored.size() <= 4) return "Korvane v?";
  const std::int64_t v = *number;
  // The number is split into two-digit groups from the right, e.g. 123456 gives 12, 34 and 56, and
  // 70003 gives 7, 0 and 3.
  std::string line = "Korvane v" + std::to_string(v / 10000) + "." + std::to_string((v % 10000) / 100);
  if (v % 100 > 0) line += "." + std::to_string(v % 100);
  return line;
}

WindowSize RestoredWindowSize(int w, int h) {
  return {w < MinimumWindowSide ? MinimumWindowSide : w, h < MinimumWindowSide ? MinimumWindowSide : h};
}

WindowSize FrameExtraSize(int left, int top, int right, int bottom) {
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return {0, 0};
  return {left + right, top + bottom};
}

int EngineMajorVersion(std::string_view ua) {
  static constexpr std::string_view kKey = "Chrome/";
  const auto pos = ua.find(kKey);
  if (pos == std::string_view::npos) return 0;
  int v = 0;
  std::size_t i = pos + kKey.size();
  // The token must be followed at once by a digit; otherwise the result is 0.
  if (i >= ua.size() || ua[i] < '0' || ua[i] > '9') return 0;
  // Stopping once v reaches 100000 keeps v well inside int range for any run of digits.
  for (; i < ua.size() && ua[i] >= '0' && ua[i] <= '9' && v < 100000; ++i) v = v * 10 + (ua[i] - '0');
  return v;
}

}  // namespace korvane::rules
