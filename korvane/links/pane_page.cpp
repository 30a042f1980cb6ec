/*
 * Builds the links pane's HTML as plain text: the fixed head, one table row per shown link, then
 * the closing tags. RenderPane passes each row's texts through the escaping, anchor-stripping and
 * size helpers here, takes the mark from LinkMarkOf and numbers the rows downward. RenderListPane
 * and PanePageForStore first let the LinkList rebuild and prune its ShownLinks, so they change the
 * list they are given. Row links carry one-based ids "lst<n>", which RowIndexFromId turns back
 * into zero-based indexes.
 */
#include "korvane/links/pane_page.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <locale>

#include "common/text.h"

namespace korvane {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The fixed head of every pane page. The charset names the code page the texts are in.
constexpr std::string_view kTemplate[] = {
    "<html>",
    "<head>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
    "<title>Новая страница 1</title>",
    "</head>",
    "<style>",
    ".v {font-weight: bold; font-size: 12px; color: #45688e; text-decoration: none}",
    ".v:hover{ color: #2B587A;text-decoration: underline}",
    ".v:visited {color: #7B9BBF; text-decoration: none ",
    "}",
    ".n {font-weight: normal; font-size: 12px; color: #45688e; text-decoration: none}",
    ".n:hover{ color: #2B587A;text-decoration: underline}",
    ".n:visited {color: #7B9BBF; text-decoration: none ",
    "}",
    ".a {font-weight: bold; font-size: 11px; color: #45688e; text-decoration: none}",
    ".a:hover{ color: #2B587A;text-decoration: underline}",
    ".a:visited {color: #7B9BBF; text-decoration: none",
    "}",
    ".t {",
    "  background: #fff; text-align: left; margin: 0  0 0 8px; padding: 0px;",
    "  font-family: tahoma, tahoma, verdana, arial, sans-serif;",
    "  font-size: 11px; line-height: 130%; ",
    "  }",
    ".l {width: 26px;",
    "    text-align: right;",
    "    color: #AAAAAA;",
    "    padding:3 4px;",
    "  }",
    ".c {width: 460px;",
    "    text-align: left;",
    "    padding: 2px;",
    "  }",
    ".r {width: 58px;",
    "    text-align: right;",
    "    font-size: 10px;",
    "    color: #777777;",
    "    padding: 2px;",
    "  }",
    "</style>",
    "<body topmargin=\"0\" bottomargin=\"0\" leftmargin=\"0\">",
};

// The extension as the platform's file-name helper takes it from an address: from the last
// "." unless a ":" or "\" stands after it.
std::string_view ExtensionOf(std::string_view address) {
  auto pos = address.find_last_of(".\\:");
  if (pos == std::string_view::npos || address[pos] != '.') return {};
  return address.substr(pos);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "##0.0#": one or two decimals, rounded half away from zero.
std::string FormatOneOrTwoDecimals(double value, std::string_view separator) {
  // Rounds once to whole hundredths and splits off the sign, so the digit arithmetic below works
  // on a non-negative count: 1.5 gives 150.
  auto cents = static_cast<std::int64_t>(std::llround(value * 100.0));
  bool negative = cents < 0;
  if (negative) cents = -cents;
  std::string out = negative ? "-" : "";
  out += std::to_string(cents / 100);
  out += separator;
  auto frac = cents % 100;
  // A zero second decimal is dropped: 150 gives "1.5", 105 gives "1.05" and 100 gives "1.0". At
  // least one decimal always follows the separator.
  if (frac % 10 == 0) {
    out += static_cast<char>('0' + frac / 10);
  } else {
    out += static_cast<char>('0' + frac / 10);
    out += static_cast<char>('0' + frac % 10);
  }
  return out;
}

// Values go through HtmlEscape, which escapes every ampersand, so a stored "&amp;" is written as
// "&amp;amp;" and the browser reads back the address exactly as stored.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += HtmlEscape(value);
  out += '"';
}

}  // namespace

// Only these five characters are replaced. Every other byte, including multi-byte UTF-8, is copied
// unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of the character reference ("&amp;", "&#39;", "&#x27;") at the start of s, or 0.
std::size_t CharacterReferenceLength(std::string_view s) {
  // A reference needs "&", at least one name or digit character and ";", so anything shorter than
  // three bytes is never one.
  if (s.size() < 3 || s[0] != '&') return 0;
  std::size_t i = 1, digits = 0;
  // Numeric form: "&#", an optional x, then up to eight decimal or hex digits. "&#x27;" reaches
  // ";" at index 5 and gives 6.
  if (s[1] == '#') {
    i = 2;
    const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    while (i < s.size() && digits < 8 && (hex ? IsHexDigit(s[i]) : IsDigit(s[i]))) ++i, ++digits;
  } else {
    // Named form: a letter first, then letters or digits, at most 32 in all. "&bogus" with no ";"
    // gives 0.
    while (i < s.size() && digits < 32 && (IsAsciiLetter(s[i]) || (digits > 0 && IsDigit(s[i]))))
      ++i, ++digits;
  }
  return digits > 0 && i < s.size() && s[i] == ';' ? i + 1 : 0;
}

}  // namespace

std::string HtmlEscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A recognised reference is copied whole and skipped: n - 1 here plus the loop's own step. Any
  // other byte is escaped alone, so "& more" becomes "&amp; more".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::size_t n = CharacterReferenceLength(text.substr(i))) {
      out.append(text.substr(i, n));
      i += n - 1;
      continue;
    }
    out += HtmlEscape(text.substr(i, 1));
  }
  return out;
}

bool IsLinkableAddress(std::string_view address) {
  std::string lower = AsciiLowerCase(address.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("ftp://");
}

// Splits t into a leading run (its first character, whatever it is, plus the digits after it), the
// non-digit run that follows, and the next digit run. It keeps three significant digits: "123.45"
// -> "123", "12.34" -> "12.3".
std::string ThreeDigits(std::string_view t) {
  if (t.empty()) return {};
  std::size_t i = 1;
  while (i < t.size() && IsDigit(t[i])) ++i;
  std::string_view a = t.substr(0, i);
  std::size_t j = i;
  while (j < t.size() && !IsDigit(t[j])) ++j;
  std::string_view b = t.substr(i, j - i);
  std::size_t k = j;
  while (k < t.size() && IsDigit(t[k])) ++k;
  std::string_view c = t.substr(j, k - j);
  std::string out(a);
  if (a.size() > 2) return out;
  out += b;
  if (a.size() == 2) {
    if (!c.empty()) out += c[0];
    return out;
  }
  out += c;
  // A single decimal is padded, so "1.5" from FormatOneOrTwoDecimals becomes "1.50".
  if (c.size() == 1) out += '0';
  return out;
}

std::string FormatSize(std::string_view size, std::string_view separator) {
  // The unknown-size marker is tested before parsing, because it parses as an ordinary number.
  if (size == UnknownSize) return "?&nbsp;байт";
  if (size.empty()) return {};
  std::int64_t b = 0;
  // from_chars accepts a leading minus, so "-5" parses. Trailing text or an overflow gives an
  // empty cell.
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), b);
  // A size that is no number has nothing to show.
  if (ec != std::errc() || end != size.data() + size.size()) return {};
  constexpr std::int64_t kMiB = 1048576, kGiB = 1073741824, kTiB = 1099511627776LL;
  if (b == 0) return "0";
  // Every size from 1 to 1023 bytes, and every negative size, shows as one kilobyte.
  if (b < 1024) return "1&nbsp;Кб";
  // Whole kilobytes by division: 999999 / 1024 = 976. The kilobyte text therefore never reaches
  // four digits.
  if (b < 1000000) return std::to_string(b / 1024) + "&nbsp;Кб";
  // From 1000000 to 1048575 bytes the text is fixed at 1.00 M, so the megabyte text never drops
  // below 1.00.
  if (b < kMiB) return ThreeDigits(FormatOneOrTwoDecimals(1.0, separator)) + "&nbsp;М";
  // Example: 1572864 / 1048576 = 1.5, formatted "1.5" and padded to "1.50". 13002342 bytes give
  // "12.4".
  if (b < kGiB)
    return ThreeDigits(FormatOneOrTwoDecimals(static_cast<double>(b) / kMiB, separator)) + "&nbsp;М";
  if (b < kTiB)
    return ThreeDigits(FormatOneOrTwoDecimals(static_cast<double>(b) / kGiB, separator)) + "&nbsp;Гб";
  // A size of one terabyte or more gives an empty cell.
  return {};
}

// Each pass needs an "<A href=" before the first "</A>". It joins the trimmed text before the
// first "<A", a space, the trimmed anchor text and the trimmed text after "</A>". So "<A
// href=\"/artist\">Artist</A> live" becomes " Artistlive". The matching is case-sensitive.
std::string StripAnchors(std::string_view text) {
  std::string t(text);
  for (;;) {
    auto href = t.find("<A href=");
    auto close = t.find("</A>");
    if (href == std::string::npos || close == std::string::npos || href >= close) break;
    auto open = t.find("<A");
    auto gt = t.find('>', open);
    if (gt == std::string::npos) break;
    auto next = t.find("</A>", gt + 1);
    if (next == std::string::npos) break;
    std::string joined(Trimmed(std::string_view(t).substr(0, open)));
    joined += ' ';
    joined += Trimmed(std::string_view(t).substr(gt + 1, next - gt - 1));
    joined += Trimmed(std::string_view(t).substr(close + 4));
    t = std::move(joined);
  }
  return t;
}

// After trimming, only "lst" plus a whole decimal number is accepted. "lst12" gives 11, the
// inverse of RenderPane's ids; "lst0" gives -1, like any rejected id.
int RowIndexFromId(std::string_view id) {
  id = Trimmed(id);
  if (id.size() < 4 || !id.starts_with("lst")) return -1;
  int n = 0;
  auto digits = id.substr(3);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
  return n - 1;
}

std::string RenderPane(const std::vector<ShownRow>& rows, const PaneTexts& texts) {
  std::string out;
  out.reserve(4096 + rows.size() * 512);
  for (auto line : kTemplate) {
    out += line;
    out += kCrLf;
  }
  out += "<table class=\"t\" style=\"table-layout: fixed\" width=\"586\">";
  out += kCrLf;
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ShownRow& row = rows[i];
    std::string_view title = Trimmed(row.Title);
    // A title that is blank after trimming shows as "Unknown", so the link still has text.
    if (title.empty()) title = "Unknown";
    std::string info = StripAnchors(row.Info);
    const std::string& address = row.Address;
    const std::string& kind = row.Kind == "-" ? std::string() : row.Kind;
    // AltAddress "-" gives no mark. One equal to the address gives "!". Any other gives "+", with
    // the page hint and a new-window link.
    LinkMark mark = LinkMarkOf(row.AltAddress, address);

    std::string_view hint = mark == LinkMark::Page ? texts.pageHint : texts.hint;
    std::string_view markup;
    if (mark == LinkMark::Failed) markup = "<font color=\"#000000\">&nbsp;<b>!</b></font>";
    if (mark == LinkMark::Page) markup = "<font color=\"#000000\">&nbsp;<b>+</b></font>";

    // Audio is a ".mp3" extension in any case or a kind of exactly "mp3". Audio rows use class "a"
    // and join title and info with " - "; video rows use "v" and "<br>". With no info nothing is
    // joined.
    bool audio = AsciiLowerCase(ExtensionOf(address)) == ".mp3" || row.Kind == "mp3";
    std::string_view cls = audio ? "a" : "v";
    std::string_view separator;
    if (!info.empty()) separator = audio ? " - " : "<br>";

    std::string anchor;
    if (IsLinkableAddress(address)) {
      anchor = "<a class=\"";
      anchor += cls;
      anchor += '"';
      // Page-mark links carry no id. Other links get lst<i+1> from the row's position, so a page
      // row leaves a gap in the ids.
      if (mark == LinkMark::Page) {
        AppendAttribute(anchor, "title", hint);
        AppendAttribute(anchor, "href", address);
        AppendAttribute(anchor, "target", "_blank");
      } else {
        AppendAttribute(anchor, "id", "lst" + std::to_string(i + 1));
        AppendAttribute(anchor, "title", hint);
        AppendAttribute(anchor, "href", address);
      }
      anchor += '>';
      anchor += HtmlEscapeText(title);
      anchor += "</a>";
    } else {
      // Not an address a link may carry (javascript: and the like): shown, never clickable.
      anchor = "<span class=\"";
      anchor += cls;
      anchor += "\">";
      anchor += HtmlEscapeText(title);
      anchor += "</span>";
    }

    out += " <tr valign=\"top\">\r\n";
    // Rows are numbered down from n: the first row shows n and the last shows 1.
    out += "  <td class=\"l\">" + std::to_string(n - i) + ".</td>\r\n";
    out += "  <td class=\"c\">\r\n";
    out += "   ";
    out += anchor;
    out += markup;
    out += separator;
    out += HtmlEscapeText(info);
    out += kCrLf;
    out += "  </td>\r\n";
    out += "  <td class=\"r\">" + HtmlEscapeText(row.Duration) + "</td>\r\n";
    // The size is trimmed first so that padded digits still parse.
    out += "  <td class=\"r\">" + FormatSize(Trimmed(row.Size), texts.decimalSeparator) + "</td>\r\n";
    out += "  <td class=\"r\">" + HtmlEscapeText(kind) + "</td>\r\n";
    out += " </tr>\r\n";
    // An empty line follows each row. The page's final tag gets no CR LF.
    out += kCrLf;
  }
  out += "</table>\r\n</body>\r\n</html>";
  return out;
}

std::string RenderListPane(LinkList& list, const PaneTexts& texts) {
  // Pruning edits list.ShownLinks in place, by list.Rule, before the rows are read.
  if (list.RemoveIdentical) list.RemoveIdenticalRows(list.Rule);
  return RenderPane(list.ShownLinks, texts);
}

std::string PanePageForStore(LinkList& list, const PaneTexts& texts, std::string_view emptyPage) {
  // ShownLinks is rebuilt from the store on every call, so rows pruned earlier return once
  // RemoveIdentical is off. The empty test runs before any pruning.
  list.BuildShownLinks();
  if (list.ShownLinks.empty()) return std::string(emptyPage);
  return RenderListPane(list, texts);
}

std::string UserDecimalSeparator() {
  try {
    // std::locale("") reads the environment and throws std::runtime_error for a locale name the
    // library does not know.
    const char point = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    return std::string(1, point);
  } catch (const std::exception&) {
    // An unknown locale name in the environment: the plain point.
    return ".";
  }
}

std::string EmptyPanePage(std::string_view siteAddress) {
  std::string site(siteAddress);
  while (!site.empty() && site.back() == '/') site.pop_back();
  std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
      "<title></title></head><body topmargin=\"0\" leftmargin=\"0\">"
      "<table width=\"100%\" height=\"100%\"><tr><td align=\"center\">"
      "<p align=\"center\" style=\"font-size: 12px; color: #777777; font-family: tahoma, tahoma, "
      "verdana, arial, sans-serif; line-height: 150%\">"
      "Ничего не найдено. Попробуйте запустить ролик или <a target=\"_blank\" href=\"";
  // The site is escaped because it lands inside an href attribute.
  page += HtmlEscape(site);
  page += "/faq.htm\">посетите страницу F.A.Q</a>.</p></td>";
  // Exactly 35 spaces, which the test expects right before the closing tags. The page holds no
  // line break.
  page += std::string(35, ' ');
  page += "</tr></table></body></html>";
  return page;
}

}  // namespace korvane
