#pragma once
// Row walks over one page text: the results of TextAfter, TextBefore, TextAfterOr and
// TextBeforeOr, but each marker's next occurrence in the page is remembered. A row that lacks
// a marker then costs no search to the page's end on every following row, and a walk stays
// linear in the page however its rows are written.
#include <cstddef>
#include <string_view>
#include <vector>

namespace korvane {

class MarkerScan {
 public:
  // Views handed to the methods are expected to lie inside page; any other view is searched
  // the plain way.
  explicit MarkerScan(std::string_view page);

  bool Contains(std::string_view text, std::string_view marker);
  std::string_view After(std::string_view text, std::string_view marker);
  std::string_view Before(std::string_view text, std::string_view marker);
  std::string_view AfterOr(std::string_view text, std::string_view marker, std::string_view fallback);
  std::string_view BeforeOr(std::string_view text, std::string_view marker, std::string_view fallback);

 private:
  // What is known of one marker: its first occurrence at or after `from` is `at` (npos: none);
  // the trimmed edges around that occurrence are worked out once.
  struct Next {
    std::string_view marker;
    bool known = false;
    std::size_t from = 0, at = 0;
    std::size_t afterStart = 0, beforeEnd = 0;
  };
  bool Inside(std::string_view text) const;
  // The occurrence of marker within text as a page position; nullptr when there is none.
  const Next* Find(std::string_view text, std::string_view marker);
  Next& Remembered(std::string_view marker);
  std::size_t TrimmedEnd(std::size_t start, std::size_t end) const;

  std::string_view page_;
  std::size_t pageTrimmedEnd_;
  std::vector<Next> next_;  // a walk uses a handful of markers
};

}  // namespace korvane
