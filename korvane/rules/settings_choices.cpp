/*
 * Links the three stored pages (home, video, audio) to the service chooser and the settings
 * window. Pages are written through ToDisplayAddress and read back through ToNavigationAddress.
 * ChooseService therefore returns the pages as ReadSearchPages reads them, not as the table lists
 * them. ChooserServices builds its table once, on its first call. ApplySettings takes a field only
 * when its trimmed text counts at least kShortestField characters.
 */
#include "korvane/rules/settings_choices.h"

#include "common/ini_file.h"
#include "common/text.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/rules/address_aliases.h"

namespace korvane::rules {
namespace {

std::string Http(std::string_view host, std::string_view rest = {}) {
  return "http://" + std::string(host) + std::string(rest);
}
std::string HttpWww(std::string_view host) { return Http("www." + std::string(host)); }
std::string_view Bare(std::string_view host) { return host.starts_with("www.") ? host.substr(4) : host; }

// Fields are longer than four characters when trimmed, or they keep what was there.
constexpr std::size_t kShortestField = 5;

void WritePages(IniFile& ini, const SearchPages& pages) {
  StoreSearchPages(ini, {ToDisplayAddress(pages.home), ToDisplayAddress(pages.video), ToDisplayAddress(pages.audio)});
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example "абвг" is eight
// bytes but four characters.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Only the length test uses the trimmed text; the page keeps the field as typed. For example "
// ya.ru" trims to five characters and is stored with its leading blank.
std::string FieldOr(std::string_view field, const std::string& current) {
  return Characters(Trimmed(field)) >= kShortestField ? ToNavigationAddress(field) : current;
}

}  // namespace

SearchPages ReadSearchPages(const IniFile& ini) {
  const SearchPages stored = StoredSearchPages(ini);
  return {ToNavigationAddress(stored.home), ToNavigationAddress(stored.video),
          ToNavigationAddress(stored.audio)};
}

const std::array<ChooserService, kChooserServices>& ChooserServices() {
  // This string is rebuilt on every call, but only the first call uses it, when the static table
  // below is initialised.
  const std::string soundCloudSearch = Http(SoundCloudDomain, "/tracks/search?q=");
  static const std::array<ChooserService, kChooserServices> services = {{
      {"RadioButtonYT",
       "YouTube",
       nullptr,
       {HttpWww(YouTubeWebHost), Http(YouTubeWebHost), HttpWww(WeboramaWebHost)}},
      {"RadioButtonFB",
       "Facebook",
       nullptr,
       {HttpWww(Bare(FacebookWebHost)), Http(Bare(FacebookWebHost)), soundCloudSearch}},
      {"RadioButtonML",
       "Мой Мир@Mail.Ru",
       "ml",
       {Http(MyWorldWebHost), Http(MyWorldWebHost, "/video"), Http(MyWorldWebHost, "/audio")}},
      {"RadioButtonYX",
       "Яндекс",
       nullptr,
       {HttpWww(YandexWebHost), Http(YandexVideoHost), Http(YandexMusicHost)}},
      {"RadioButtonVK",
       "ВКонтакте",
       "vk",
       {HttpWww(VkontakteDomain), Http(VkontakteDomain, "/gsearch.php?section=video"),
        Http(VkontakteDomain, "/gsearch.php?section=audio")}},
      {"RadioButtonTW",
       "Twitter",
       nullptr,
       {HttpWww(TwitterWebHost), HttpWww(TwitVidWebHost), soundCloudSearch}},
      {"RadioButtonDF",
       "по умолчанию",
       nullptr,
       {HttpWww(YouTubeWebHost), HttpWww(YouTubeWebHost), HttpWww(WeboramaWebHost)}},
  }};
  return services;
}

// Anything outside 0 to kChooserServices-1 becomes kDefaultServiceTag, e.g. 9 or -1 gives 6.
int CheckedServiceTag(std::int64_t stored) {
  return stored >= 0 && stored < kChooserServices ? static_cast<int>(stored) : kDefaultServiceTag;
}

int CheckedServiceTag(const IniFile& ini) { return CheckedServiceTag(StoredServiceTag(ini)); }

SearchPages ChooseService(IniFile& ini, int tag) {
  // Clamping first makes any int a safe index into the table.
  tag = CheckedServiceTag(tag);
  StoreServiceTag(ini, tag);
  WritePages(ini, ChooserServices()[static_cast<std::size_t>(tag)].pages);
  // Reading back returns the navigation form. For tag 2 this differs from the stored video page.
  return ReadSearchPages(ini);
}

SearchPages ApplySettings(IniFile& ini, const SearchPages& current, std::string_view homeField,
                          std::string_view videoField, std::string_view audioField) {
  const SearchPages pages{FieldOr(homeField, current.home), FieldOr(videoField, current.video),
                          FieldOr(audioField, current.audio)};
  // All three pages are rewritten, even those kept from current.
  WritePages(ini, pages);
  return pages;
}

}  // namespace korvane::rules
