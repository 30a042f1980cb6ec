#include "common/fit_text.h"

namespace korvane {
namespace {

// Number of UTF-8 characters (lead bytes).
std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

void DropLastChar(std::string& s) {
  while (!s.empty()) {
    const bool lead = (static_cast<unsigned char>(s.back()) & 0xC0) != 0x80;
    s.pop_back();
    if (lead) break;
  }
}

// Drops characters until text + mark fits or one is left; true when the text itself is then
// narrower than width.
bool CutFor(std::string& text, std::string_view mark, int width, const TextWidthFn& measure) {
  while (measure(text + std::string(mark)) > width && CharCount(text) > 1) DropLastChar(text);
  return measure(text) < width;
}

}  // namespace

std::string FitTextToWidth(std::string_view original, int width, const TextWidthFn& measure) {
  if (measure(original) < width) return std::string(original);
  std::string text(original);
  if (CharCount(text) == 1) {
    const int wide = measure(text);
    text = ".";
    while (measure(text) < wide) text += '.';
  }
  if (CutFor(text, "...", width, measure)) return text + "...";
  if (CutFor(text, "..", width, measure)) return text + "..";
  if (CutFor(text, ",", width, measure)) return text + ".";
  return {};
}

}  // namespace korvane
