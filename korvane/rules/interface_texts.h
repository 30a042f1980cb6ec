#pragma once
// The main window's interface texts: every caption, hint and message read from FINI.ini with a
// built-in Russian default, then the captions that copy others. A translated FINI.ini
// translates the program; the few texts FINI.ini has no key for are the built-in ones.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
class IniFile;
}

namespace korvane::rules {

enum class TextUse { Caption, Hint, Text };

struct TextRow {
  const char* section;  // nullptr: no key in FINI.ini, always the built-in text
  const char* key;
  const char* target;  // component name in the main window, or the shared text's name
  TextUse use;
  const char* fallback;
  const char* suffix;  // appended after reading ("  " after the Back caption)
};

// The rows in reading order.
const std::vector<TextRow>& MainWindowTextRows();

// Reads one value: (section, key, default) -> value.
using IniReader = std::function<std::string(const std::string&, const std::string&, const std::string&)>;
// Reads from this file.
IniReader ReaderOf(const IniFile& ini);

struct InterfaceTexts {
  std::map<std::string, std::string> byTarget;  // component name -> text
  // The text of a component, or empty when the table has none.
  std::string operator[](const std::string& target) const;
};

// Reads every row (the "bdy"/"empt" default is the built-in empty-pane page, passed in), then
// applies the copied captions.
InterfaceTexts ReadInterfaceTexts(const IniReader& read, const std::string& emptyPaneDefault);
// One row's text read now (a message shown long after its window opened follows the file);
// empty for a target no row has.
std::string ReadInterfaceText(const IniReader& read, std::string_view target,
                              const std::string& emptyPaneDefault = {});

// The empty-pane page with the engine-version warning inserted after its "F.A.Q</a>." marker
// (or appended when the page has none). makerSite has its scheme and no trailing "/".
std::string EmptyPaneWithWarning(std::string_view page, std::string_view makerSite);

}  // namespace korvane::rules
