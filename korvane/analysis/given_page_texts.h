#pragma once
// Page texts handed over as plain texts: what korvane-cli reads from files and tests write
// inline. Hidden DIVs are remembered so a caller can see what the clean-up touched.
#include <string>
#include <string_view>
#include <vector>

#include "korvane/analysis/page_seams.h"

namespace korvane {

// The text split into lines (at CR LF, LF or CR) and joined again with CR LF after every line.
std::string SourceLinesOf(std::string_view source);

// ids of the DIV elements of a markup text, in document order ("" for a DIV without an id).
std::vector<std::string> DivIdsOf(std::string_view markup);

class GivenPageTexts : public PageTexts {
 public:
  std::string body, source, frames, title;
  std::vector<std::string> divIds;
  std::vector<std::size_t> hiddenDivs;

  std::string BodyMarkup() override { return body; }
  std::string DocumentSource() override { return source; }
  std::string DocumentSourceLines() override { return SourceLinesOf(source); }
  std::string FramesSource() override { return frames; }
  std::string DocumentTitle() override { return title; }
  std::vector<std::string> DivIds() override { return divIds; }
  bool HideDiv(std::size_t index) override;
};

}  // namespace korvane
