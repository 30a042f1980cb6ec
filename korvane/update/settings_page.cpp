/*
 * Reads the update settings page. ReadSettingsPage checks for the marker text, pulls five fields
 * by element id in one walk of libxml2's HTML tree, and scans the raw markup separately for
 * "@@@INDEX=VALUE###" entries. FetchText downloads text over HTTP(S) with curl and follows
 * redirects itself, at most five, resolving each Location against the current address. The body
 * limit applies only to the final answer's body. SettingsPageAddress joins the configured update
 * site and the page path.
 */
#include "korvane/update/settings_page.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>
#include <vector>

#include "common/text.h"
#include "korvane/rules/browser_settings.h"

namespace korvane::update {
namespace {

// Parses the whole text, after TrimmedSpaces, as a signed 64-bit number. One leading '+' is
// dropped because from_chars rejects it, while '-' is kept. An empty text, any leftover character
// or an out-of-range value gives nothing; for example " +42 " gives 42 and "4x" gives nothing.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  text = TrimmedSpaces(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Deleter that lets unique_ptr free the parsed document with xmlFreeDoc on every return path.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The texts of the first elements carrying each wanted id, in one walk of the parsed document.
std::vector<std::string> ElementTexts(std::string_view markup, const std::vector<std::string_view>& ids) {
  std::vector<std::string> texts(ids.size());
  std::vector<bool> found(ids.size(), false);
  // Empty markup yields all-empty texts. Markup over INT32_MAX bytes is refused because
  // htmlReadMemory takes its length as an int.
  if (markup.empty() || markup.size() > static_cast<std::size_t>(INT32_MAX)) return texts;
  // Without a declared charset libxml2 reads valid UTF-8 as such and falls back to Latin-1.
  std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(markup.data(), static_cast<int>(markup.size()), nullptr, nullptr,
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                         HTML_PARSE_NOIMPLIED));
  // A document that cannot be parsed also yields all-empty texts.
  if (!doc) return texts;
  // Counts the ids not yet found, so the walk can stop once every id is matched.
  std::size_t left = ids.size();
  // Document order without recursion: deep markup cannot exhaust the stack.
  xmlNode* n = doc->children;
  while (n && left > 0) {
    if (n->type == XML_ELEMENT_NODE) {
      // xmlGetProp returns an allocated copy, which must be released with xmlFree below.
      if (xmlChar* id = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"))) {
        std::string_view value(reinterpret_cast<const char*>(id));
        // The value is checked against every wanted id, so an id listed twice is filled from the
        // same element. The comparison is exact, so "uversion" never matches "uver".
        for (std::size_t i = 0; i < ids.size(); ++i)
          if (!found[i] && value == ids[i]) {
            found[i] = true;
            --left;
            // xmlNodeGetContent joins the text of all descendants with entities decoded, so
            // entity-escaped tags come back as plain characters.
            if (xmlChar* content = xmlNodeGetContent(n)) {
              texts[i] = reinterpret_cast<const char*>(content);
              xmlFree(content);
            }
          }
        xmlFree(id);
      }
    }
    // The walk descends only into elements. Text inside a script is a text node, so an id written
    // in script text is never seen.
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n && !n->next) n = n->parent;
    if (n) n = n->next;
  }
  return texts;
}

}  // namespace

std::string SettingsPageAddress(const IniFile& settings) {
  std::string site = rules::UpdateSite(settings);
  if (!site.empty() && site.back() == '/') site.pop_back();
  return site + std::string(SettingsPagePath);
}

// A missing index gives an empty string, the same as an entry whose value is empty.
std::string SettingsPage::Entry(std::int64_t index) const {
  auto it = entries.find(index);
  return it == entries.end() ? std::string() : it->second;
}

// Each round takes the first "@@@" and the first "###" in what remains. A later entry with the
// same index overwrites an earlier one. A value keeps any '=' after the first, as in "q=1=2".
std::map<std::int64_t, std::string> ReadPageEntries(std::string_view markup) {
  std::map<std::int64_t, std::string> entries;
  std::string_view rest = markup;
  for (;;) {
    const auto open = rest.find("@@@");
    const auto close = rest.find("###");
    // Reading ends when either marker is missing, or when the first "###" comes before the first
    // "@@@" (close < open + 3).
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 3) break;
    const std::string_view entry = rest.substr(open + 3, close - open - 3);
    rest = rest.substr(close + 3);
    // An empty entry "@@@###" ends the reading, and entries after it are ignored.
    if (entry.empty()) break;
    const auto eq = entry.find('=');
    // An entry with no '=', or with an index that is not a number, is skipped, and reading goes
    // on.
    if (eq != std::string_view::npos)
      if (auto index = WholeNumber(entry.substr(0, eq))) entries[*index] = std::string(entry.substr(eq + 1));
    if (rest.find("@@@") == std::string_view::npos) break;
  }
  return entries;
}

std::string ElementText(std::string_view markup, std::string_view id) {
  return ElementTexts(markup, {id})[0];
}

// The marker is a plain substring test, so it counts anywhere, even inside an HTML comment. The id
// order here fixes the texts indexes 0 to 4 used below.
std::optional<SettingsPage> ReadSettingsPage(std::string_view markup) {
  if (markup.find(SettingsPageMarker) == std::string_view::npos) return std::nullopt;
  auto texts = ElementTexts(markup, {"uurl", "uver", "usiz", "msg", "cap"});
  SettingsPage page;
  page.archiveAddress = std::move(texts[0]);
  page.version = std::move(texts[1]);
  page.archiveSize = std::move(texts[2]);
  page.message = std::move(texts[3]);
  page.caption = std::move(texts[4]);
  // Entries are scanned in the raw markup, not in the parsed text, so markers inside comments or
  // attributes count too.
  page.entries = ReadPageEntries(markup);
  return page;
}

bool IsWebAddress(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"})
    if (StartsWithNoCase(address, scheme) && address.size() > scheme.size()) return true;
  return false;
}

std::optional<std::string> FetchText(const std::string& address, std::size_t maxBytes,
                                     const HttpOptions& http, const std::atomic<bool>* stop) {
  if (!IsWebAddress(address)) return std::nullopt;
  CurlHandle curl(http);
  if (!curl.ok()) return std::nullopt;
  struct Body {
    CURL* curl;
    std::string text;
    std::size_t limit;
    bool tooLong = false;
  };
  std::string current = address;
  // At most six transfers run: the first request plus five redirects. Running out of redirects
  // gives nothing.
  for (int redirects = 0; redirects <= 5; ++redirects) {
    curl.Reset();
    CURL* c = curl.get();
    // A fresh Body for each hop keeps a redirect's text from carrying over into the answer.
    Body body{c, {}, maxBytes};
    // The '+' turns the captureless lambda into the plain function pointer curl's C callback
    // needs. Returning 0 instead of len makes curl abort the transfer, which then gives nothing.
    // For example, an 11-byte body with a limit of 5 sets tooLong.
    auto onBody = +[](char* data, size_t size, size_t n, void* user) -> size_t {
      auto* b = static_cast<Body*>(user);
      const size_t len = size * n;
      long status = 0;
      curl_easy_getinfo(b->curl, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 300 && status < 400) return len;  // a redirect's own page is not the answer
      if (b->text.size() + len > b->limit) {
        b->tooLong = true;
        return 0;
      }
      b->text.append(data, len);
      return len;
    };
    curl_easy_setopt(c, CURLOPT_URL, current.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    if (stop) {
      // A nonzero return aborts the transfer. NOPROGRESS must be 0 because curl calls this
      // callback only when progress reporting is on.
      auto onProgress = +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
      };
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
      // The const_cast is needed only because curl takes a void*; the callback only loads the
      // flag.
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (curl_easy_perform(c) != CURLE_OK || body.tooLong) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Only 200 is accepted, so other 2xx answers also give nothing.
    if (status == 200) return std::move(body.text);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
      return std::nullopt;
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    // A missing Location, or one that ResolveLocation turns into an empty string, ends the fetch
    // with nothing.
    current = location ? ResolveLocation(current, location) : std::string();
    if (current.empty()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvane::update
