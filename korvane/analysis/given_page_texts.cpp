/*
 * Provides the text helpers behind GivenPageTexts. The first rewrites every line ending of a
 * source as CR LF. The second lists the ids of a markup text's DIVs with a small scanner: it finds
 * each "<div" start tag, then its closing ">" while passing over quoted attribute values, then
 * reads the id attribute from the text in between. HideDiv records only indexes that fall inside
 * divIds, so a caller can see which DIVs the clean-up asked to hide.
 */
#include "korvane/analysis/given_page_texts.h"

#include <algorithm>

#include "common/text.h"

namespace korvane {

std::string SourceLinesOf(std::string_view source) {
  std::string out;
  // Reserves about a sixteenth extra for the bytes that LF-only or CR-only endings gain when they
  // become CR LF.
  out.reserve(source.size() + source.size() / 16);
  std::size_t start = 0;
  while (start < source.size()) {
    const std::size_t end = source.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      // A last line without an ending still gets CR LF. A text that ends in a line break leaves
      // the loop at its test instead, so no extra empty line is added.
      out.append(source.substr(start)).append("\r\n");
      break;
    }
    out.append(source.substr(start, end - start)).append("\r\n");
    start = end + 1;
    // A CR directly followed by LF is consumed as one ending. A lone CR or a lone LF each end a
    // line, and consecutive endings keep their empty lines.
    if (source[end] == '\r' && start < source.size() && source[start] == '\n') ++start;
  }
  return out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The id attribute's value inside one start tag (the text between "<div" and ">").
std::string IdOfTag(std::string_view tag) {
  // Walks name[=value] pairs. A name runs to a blank or "=". A quoted value runs to its matching
  // quote, or to the tag's end when the quote is never closed. An unquoted value runs to the next
  // blank.
  std::size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    const std::size_t nameStart = i;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=') ++i;
    std::string_view name = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    std::string_view value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsBlank(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        // The min clamps an unclosed quote to the tag's end; i then lands one past the end, which
        // ends the outer loop.
        const std::size_t end = std::min(tag.find(quote, i), tag.size());
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < tag.size() && !IsBlank(tag[i])) ++i;
        value = tag.substr(valueStart, i - valueStart);
      }
    }
    // Only a two-letter name equal to "id" in any case counts, so data-id is passed over. The
    // first id in the tag wins.
    if (name.size() == 2 && StartsWithNoCase(name, "id")) return std::string(value);
    // An empty name means nothing was read as a name, so i steps one further to keep the loop
    // moving.
    if (name.empty()) ++i;
  }
  return {};
}

// The ">" that closes a start tag, passing over quoted attribute values; the text's end when none.
std::size_t TagEnd(std::string_view markup, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from; i < markup.size(); ++i) {
    const char c = markup[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      std::size_t before = i;
      while (before > from && IsBlank(markup[before - 1])) --before;
      // A quote opens a quoted value only after "=" (blanks allowed between), so a stray quote
      // elsewhere in the tag does not hide the closing ">".
      if (before > from && markup[before - 1] == '=') quote = c;  // only a value opens a quote
    } else if (c == '>') {
      return i;
    }
  }
  // With no ">" ahead, the tag runs to the text's end, as with "<DIV id=".
  return markup.size();
}

}  // namespace

std::vector<std::string> DivIdsOf(std::string_view markup) {
  std::vector<std::string> ids;
  std::size_t at = 0;
  // After each DIV tag, at jumps to that tag's closing ">", so text inside the tag, even a quoted
  // "<div", is never taken for a new tag.
  while ((at = markup.find('<', at)) != std::string_view::npos) {
    ++at;
    if (!StartsWithNoCase(markup.substr(at), "div")) continue;
    const std::size_t afterName = at + 3;
    // The character after "div" must be a blank, ">", "/" or the end of the text. So "<DIVIDER" is
    // skipped, while a bare "<DIV" at the very end still counts and yields one empty id.
    if (afterName < markup.size() && !IsBlank(markup[afterName]) && markup[afterName] != '>' &&
        markup[afterName] != '/')
      continue;  // <divider> and the like
    const std::size_t close = TagEnd(markup, afterName);
    // A DIV without an id still pushes "", so an id's position in the result is its DIV's position
    // in the document.
    ids.push_back(IdOfTag(markup.substr(afterName, close - afterName)));
    at = close;
  }
  return ids;
}

bool GivenPageTexts::HideDiv(std::size_t index) {
  // An index beyond divIds is refused with false and not recorded; the same index hidden twice is
  // recorded twice.
  if (index >= divIds.size()) return false;
  hiddenDivs.push_back(index);
  return true;
}

}  // namespace korvane
