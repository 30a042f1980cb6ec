/*
 * Scans raw markup for tags and maps the lower-case form of each attribute name written with
 * upper-case letters to its first such spelling. It steps from each "<": comments and declarations
 * are skipped whole, and a "<" not followed by a letter is passed over. Inside a tag, names and
 * values are walked until ">". Quoted values are jumped over, so a ">" inside them does not end
 * the tag. An unclosed quote or comment ends the scan without error.
 */
#include "korvane/rules/attribute_case.h"

namespace korvane::rules {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::map<std::string, std::string> AttributeNameCases(std::string_view s) {
  std::map<std::string, std::string> cases;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while ((i = s.find('<', i)) != std::string_view::npos) {
    ++i;
    if (i < n && s[i] == '!') {  // comments and declarations hold no attributes
      const bool comment = s.substr(i, 3) == "!--";
      const auto end = s.find(comment ? "-->" : ">", i);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    // A "<" followed by a non-letter, such as a closing tag's "/", starts no tag, and the scan
    // resumes right after it.
    if (i >= n || !IsAlpha(s[i])) continue;
    while (i < n && !IsSpace(s[i]) && s[i] != '>' && s[i] != '/') ++i;  // tag name
    // Attributes until the tag ends.
    while (i < n && s[i] != '>') {
      while (i < n && (IsSpace(s[i]) || s[i] == '/')) ++i;
      const std::size_t nameStart = i;
      while (i < n && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/' && s[i] != '<') ++i;
      if (i == nameStart) {
        // i stays on the "<", so the outer find starts the next tag there; in "<a b='1' <i Cls=2>"
        // this still records Cls.
        if (i < n && s[i] == '<') break;  // a stray "<": start over at it
        // Any other character that cannot start a name, such as a stray "=", is stepped over so
        // the loop always advances; a ">" is left for the loop test to end the tag.
        if (i < n && s[i] != '>') ++i;
        continue;
      }
      const std::string_view name = s.substr(nameStart, i - nameStart);
      std::string lower(name);
      bool mixed = false;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c - 'A' + 'a');
          mixed = true;
        }
      // emplace does nothing for a key already present, so a later spelling such as MOVIEID never
      // replaces movieId.
      if (mixed) cases.emplace(lower, std::string(name));
      while (i < n && IsSpace(s[i])) ++i;
      if (i < n && s[i] == '=') {
        ++i;
        while (i < n && IsSpace(s[i])) ++i;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
          const char q = s[i];
          const auto end = s.find(q, i + 1);
          // An unclosed quote moves i to the end of the input, which ends both loops.
          i = end == std::string_view::npos ? n : end + 1;
        } else {
          while (i < n && !IsSpace(s[i]) && s[i] != '>') ++i;
        }
      }
    }
  }
  return cases;
}

}  // namespace korvane::rules
