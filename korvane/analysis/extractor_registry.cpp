// Which extractor handles which page. A service's extractor lives in extractors/<name>.cpp; its
// row here names it (declared right above the table). A row left at nullptr does nothing.
#include <string_view>

#include "korvane/analysis/extractors.h"

namespace korvane {

// Extractors over one page text, by SiteCode.
void ExtractVkOperateAudio(PageAnalysis& page, std::string_view text);
void ExtractVkPlayAudioNew(PageAnalysis& page, std::string_view text);
void ExtractVkVideo(PageAnalysis& page, std::string_view text);
void ExtractYouTube(PageAnalysis& page, std::string_view text);
void ExtractAudioSongRows(PageAnalysis& page, std::string_view text);
void ExtractAudioContainerRows(PageAnalysis& page, std::string_view text);
void ExtractVesti(PageAnalysis& page, std::string_view text);
void ExtractWeborama(PageAnalysis& page, std::string_view text);
void ExtractKinoLiveFile(PageAnalysis& page, std::string_view text);
void ExtractTwitvid(PageAnalysis& page, std::string_view text);
void ExtractBuffa(PageAnalysis& page, std::string_view text);
void ExtractVimeo(PageAnalysis& page, std::string_view text);
void ExtractMailRuPlayer(PageAnalysis& page, std::string_view text);

namespace {
constexpr SiteCodeRow kSiteCodes[] = {
    {0, ExtractVkOperateAudio},     // VKontakte audio list, operate rows
    {3, ExtractAudioSongRows},  // audioSong list
    {4, ExtractAudioContainerRows},  // audioContainerTrack list
    {7, ExtractVesti},  // Vesti video player
    {10, ExtractVkVideo},           // VKontakte video player
    {11, ExtractWeborama},  // Weborama song list
    {12, nullptr},                  // Yandex.Music track data
    {13, ExtractKinoLiveFile},  // kino-live player file
    {14, ExtractTwitvid},  // Twitvid
    {15, ExtractVkPlayAudioNew},    // VKontakte audio list, playAudioNew rows
    {16, ExtractBuffa},  // Buffa track list
    {17, ExtractVimeo},  // Vimeo player
    {18, ExtractYouTube},           // YouTube
    {MailRuSettingsCode, ExtractMailRuPlayer},  // Mail.Ru player settings
};
}  // namespace

// Extractors that isComplete runs, by the service label it matched.

namespace {
constexpr ServiceRow kServices[] = {
    {"kino-live", nullptr},
    {"1tv", nullptr},
    {"molodejj", nullptr},
    {"visualrian", nullptr},
    {"24video", nullptr},
    {"russia", nullptr},
    {"rambler", nullptr},
    {"ochevidets", nullptr},
    {"mreporter", nullptr},
    {"ntv", nullptr},
    {"vpleer", nullptr},
    {"dailymotion", nullptr},
    {"rutube", nullptr},
    {"facebook", nullptr},  // run by FBookTmr
    {"soundcloud", nullptr},
    {"jamendo", nullptr},
    {"break", nullptr},
    {"tvigle", nullptr},
    {"karakort", nullptr},
    {"realmusic", nullptr},
};
}  // namespace

// Handlers of secondary documents, by the tag of their request.

namespace {
constexpr SecondaryRow kSecondary[] = {
    {1, nullptr},  // kino-live playlist
    {2, nullptr},  // Channel One
    {3, nullptr},  // Molodejj
    {4, nullptr},  // Russia
    {5, nullptr},  // Rambler
    {6, nullptr},  // Mreporter
    {7, nullptr},  // 24video
    {8, nullptr},  // Tvigle
    {9, nullptr},  // Rutube
};

const ExtractorTables kBuiltIn{kSiteCodes, kServices, kSecondary};
const ExtractorTables* active = &kBuiltIn;
}  // namespace

const ExtractorTables& BuiltInExtractorTables() { return kBuiltIn; }

void UseExtractorTables(const ExtractorTables* tables) { active = tables ? tables : &kBuiltIn; }

TextExtractor ExtractorForSiteCode(int siteCode) {
  for (const auto& row : active->siteCodes)
    if (row.code == siteCode) return row.extract;
  return nullptr;
}

PageExtractor ExtractorForService(std::string_view label) {
  for (const auto& row : active->services)
    if (row.label == label) return row.extract;
  return nullptr;
}

SecondaryHandler HandlerForSecondaryTag(int tag) {
  for (const auto& row : active->secondary)
    if (row.tag == tag) return row.handle;
  return nullptr;
}

}  // namespace korvane
