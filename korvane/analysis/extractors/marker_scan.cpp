/*
 * Gives the same views as the plain text primitives while remembering, for each marker, its first
 * occurrence at or after some page position and the blank-trimmed edges around it. Find is the
 * shared lookup. A later view that starts at or after the remembered position, and not past the
 * remembered occurrence, reuses that occurrence without searching. A view that starts earlier
 * searches only the stretch before the remembered position. Views outside the page, and empty
 * markers in the text-returning methods, go to the plain primitives.
 */
#include "korvane/analysis/extractors/marker_scan.h"

#include <algorithm>
#include <cstdint>

#include "common/text.h"

namespace korvane {

namespace {
constexpr std::size_t npos = std::string_view::npos;
// A blank is any byte up to 32 taken as unsigned, so bytes of 128 and above never count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

MarkerScan::MarkerScan(std::string_view page) : page_(page), pageTrimmedEnd_(page.size()) {
  while (pageTrimmedEnd_ > 0 && IsBlank(page_[pageTrimmedEnd_ - 1])) --pageTrimmedEnd_;
}

bool MarkerScan::Inside(std::string_view text) const {
  const auto begin = reinterpret_cast<std::uintptr_t>(page_.data());
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  // An empty view lying at the very end of the page still counts as inside.
  return text.data() != nullptr && at >= begin && at - begin <= page_.size() &&
         text.size() <= page_.size() - (at - begin);
}

MarkerScan::Next& MarkerScan::Remembered(std::string_view marker) {
  for (Next& n : next_)
    if (n.marker == marker) return n;
  next_.push_back(Next{marker});
  return next_.back();
}

const MarkerScan::Next* MarkerScan::Find(std::string_view text, std::string_view marker) {
  const std::size_t start = static_cast<std::size_t>(text.data() - page_.data());
  const std::size_t end = start + text.size();
  Next& n = Remembered(marker);
  // The remembered answer holds when this view starts at or after its from position and the
  // occurrence, or its absence, is not before the view.
  if (!n.known || start < n.from || (n.at != npos && n.at < start)) {
    std::size_t at;
    if (n.known && start < n.from) {
      // Only the stretch before what is known needs a look.
      const std::size_t found = page_.substr(start, n.from - start + marker.size() - 1).find(marker);
      at = found == npos ? n.at : start + found;
    } else {
      at = page_.find(marker, start);
    }
    if (at != npos && (!n.known || at != n.at)) {
      std::size_t a = at + marker.size();
      while (a < page_.size() && IsBlank(page_[a])) ++a;
      n.afterStart = a;
      std::size_t b = at;
      while (b > 0 && IsBlank(page_[b - 1])) --b;
      n.beforeEnd = b;
    }
    n.known = true;
    n.from = start;
    n.at = at;
  }
  // An occurrence that runs past the view's end counts as none for this view, but stays remembered
  // for later views.
  if (n.at == npos || n.at + marker.size() > end) return nullptr;
  return &n;
}

std::size_t MarkerScan::TrimmedEnd(std::size_t start, std::size_t end) const {
  if (end == page_.size()) return std::max(start, pageTrimmedEnd_);
  while (end > start && IsBlank(page_[end - 1])) --end;
  return end;
}

bool MarkerScan::Contains(std::string_view text, std::string_view marker) {
  if (marker.empty()) return false;
  if (!Inside(text)) return text.find(marker) != npos;
  return Find(text, marker) != nullptr;
}

std::string_view MarkerScan::AfterOr(std::string_view text, std::string_view marker,
                                     std::string_view fallback) {
  if (marker.empty() || !Inside(text)) return TextAfterOr(text, marker, fallback);
  const Next* n = Find(text, marker);
  if (!n) return fallback;
  const std::size_t end = static_cast<std::size_t>(text.data() - page_.data()) + text.size();
  const std::size_t start = std::min(n->afterStart, end);
  return page_.substr(start, TrimmedEnd(start, end) - start);
}

std::string_view MarkerScan::BeforeOr(std::string_view text, std::string_view marker,
                                      std::string_view fallback) {
  if (marker.empty() || !Inside(text)) return TextBeforeOr(text, marker, fallback);
  const Next* n = Find(text, marker);
  if (!n) return fallback;
  std::size_t start = static_cast<std::size_t>(text.data() - page_.data());
  while (start < n->at && IsBlank(page_[start])) ++start;
  const std::size_t end = std::max(start, n->beforeEnd);
  return page_.substr(start, end - start);
}

std::string_view MarkerScan::After(std::string_view text, std::string_view marker) {
  return AfterOr(text, marker, text);
}

std::string_view MarkerScan::Before(std::string_view text, std::string_view marker) {
  return BeforeOr(text, marker, text);
}

}  // namespace korvane
