#pragma once
// The links pane page: the fixed template, one table row per shown link, the size texts and the
// empty-pane page. Pure text building; the window loads the result and handles clicks.
//
// Every text in a row comes from a web page while the pane runs a script bridge that can start
// programs, so texts and attribute values are HTML-escaped where they are inserted and only
// http, https and ftp addresses become links.
#include <string>
#include <string_view>
#include <vector>

#include "korvane/links/link_list.h"

namespace korvane {

struct PaneTexts {
  std::string hint = "скачать";         // FINI.ini [bdy] hnt
  std::string pageHint = "открыть...";  // FINI.ini [bdy] hntop
  std::string decimalSeparator = ".";
};

// The page for the rows as they stand (identical-row removal is the list's job, before this).
std::string RenderPane(const std::vector<ShownRow>& rows, const PaneTexts& texts);

// A rendering of the list as the pane gets it: identical rows leave ShownLinks first while
// RemoveIdentical is on.
std::string RenderListPane(LinkList& list, const PaneTexts& texts);

// The page the pane shows for the store as it stands: the display lists rebuilt and rendered,
// or emptyPage when the store has no record.
std::string PanePageForStore(LinkList& list, const PaneTexts& texts, std::string_view emptyPage);

// The decimal separator of the user's locale (the environment's), "." when it cannot be read.
std::string UserDecimalSeparator();

std::string FormatSize(std::string_view size, std::string_view decimalSeparator = ".");
std::string ThreeDigits(std::string_view formatted);
std::string StripAnchors(std::string_view text);

// "lst7" -> 6; anything else -> -1.
int RowIndexFromId(std::string_view id);

// The built-in empty-pane page; siteAddress is the maker's site, whose "/faq.htm" it links to.
std::string EmptyPanePage(std::string_view siteAddress);

std::string HtmlEscape(std::string_view text);
// For texts taken from page markup, where "&amp;" and the like are already references: those
// stay (so they show as the page showed them), everything else is escaped.
std::string HtmlEscapeText(std::string_view text);
bool IsLinkableAddress(std::string_view address);

}  // namespace korvane
