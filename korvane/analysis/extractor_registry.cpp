// Which extractor handles which page. A service's extractor lives in extractors/<name>.cpp; its
// row here names it (declared right above the table). A row left at nullptr does nothing.
#include <string_view>

#include "korvane/analysis/extractors.h"

namespace korvane {

// Extractors over one page text, by SiteCode.
void StoreYandexTracks(PageAnalysis& page, std::string_view text);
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
    {0, ExtractVkOperateAudio},                 // VKontakte audio list, operate rows
    {3, ExtractAudioSongRows},                  // audioSong list
    {4, ExtractAudioContainerRows},             // audioContainerTrack list
    {7, ExtractVesti},                          // Vesti video player
    {10, ExtractVkVideo},                       // VKontakte video player
    {11, ExtractWeborama},                      // Weborama song list
    {12, StoreYandexTracks},                    // Yandex.Music track data
    {13, ExtractKinoLiveFile},                  // kino-live player file
    {14, ExtractTwitvid},                       // Twitvid
    {15, ExtractVkPlayAudioNew},                // VKontakte audio list, playAudioNew rows
    {16, ExtractBuffa},                         // Buffa track list
    {17, ExtractVimeo},                         // Vimeo player
    {18, ExtractYouTube},                       // YouTube
    {MailRuSettingsCode, ExtractMailRuPlayer},  // Mail.Ru player settings
};
}  // namespace

// Extractors that isComplete runs, by the service label it matched.
void ExtractKinoLive(PageAnalysis& page);
void RequestChannelOne(PageAnalysis& page);
void RequestMolodejj(PageAnalysis& page);
void ExtractVisualRian(PageAnalysis& page);
void RequestVideo24(PageAnalysis& page);
void RequestRussia(PageAnalysis& page);
void RequestRambler(PageAnalysis& page);
void ExtractOchevidets(PageAnalysis& page);
void RequestMreporter(PageAnalysis& page);
void ExtractNtv(PageAnalysis& page);
void ExtractVPleer(PageAnalysis& page);
void ExtractDailymotion(PageAnalysis& page);
void RequestRutube(PageAnalysis& page);
void ExtractFacebook(PageAnalysis& page);
void ExtractSoundCloud(PageAnalysis& page);
void ExtractJamendo(PageAnalysis& page);
void ExtractBreak(PageAnalysis& page);
void RequestTvigle(PageAnalysis& page);
void ExtractKarakort(PageAnalysis& page);
void ExtractRealmusic(PageAnalysis& page);

namespace {
constexpr ServiceRow kServices[] = {
    {"kino-live", ExtractKinoLive},    {"1tv", RequestChannelOne},
    {"molodejj", RequestMolodejj},     {"visualrian", ExtractVisualRian},
    {"24video", RequestVideo24},       {"russia", RequestRussia},
    {"rambler", RequestRambler},       {"ochevidets", ExtractOchevidets},
    {"mreporter", RequestMreporter},   {"ntv", ExtractNtv},
    {"vpleer", ExtractVPleer},         {"dailymotion", ExtractDailymotion},
    {"rutube", RequestRutube},         {"facebook", ExtractFacebook},  // run by FBookTmr
    {"soundcloud", ExtractSoundCloud}, {"jamendo", ExtractJamendo},
    {"break", ExtractBreak},           {"tvigle", RequestTvigle},
    {"karakort", ExtractKarakort},     {"realmusic", ExtractRealmusic},
};
}  // namespace

// Handlers of secondary documents, by the tag of their request.
void ReadKinoLivePlaylist(PageAnalysis& page, std::string_view text);
void ReadChannelOneDocument(PageAnalysis& page, std::string_view text);
void ReadMolodejjDocument(PageAnalysis& page, std::string_view text);
void ReadRussiaDocument(PageAnalysis& page, std::string_view text);
void ReadRamblerDocument(PageAnalysis& page, std::string_view text);
void ReadMreporterDocument(PageAnalysis& page, std::string_view text);
void ReadVideo24Document(PageAnalysis& page, std::string_view text);
void ReadTvigleDocument(PageAnalysis& page, std::string_view text);
void ReadRutubeDocument(PageAnalysis& page, std::string_view text);

namespace {
constexpr SecondaryRow kSecondary[] = {
    {1, ReadKinoLivePlaylist},    // kino-live playlist
    {2, ReadChannelOneDocument},  // Channel One
    {3, ReadMolodejjDocument},    // Molodejj
    {4, ReadRussiaDocument},      // Russia
    {5, ReadRamblerDocument},     // Rambler
    {6, ReadMreporterDocument},   // Mreporter
    {7, ReadVideo24Document},     // 24video
    {8, ReadTvigleDocument},      // Tvigle
    {9, ReadRutubeDocument},      // Rutube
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
