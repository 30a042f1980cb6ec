// The order in which services are recognised. Everything else about a service lives in its own
// file under extractors/; in each table the first entry that takes the page decides, so an
// entry's place is part of the program's behaviour.
#include "korvane/analysis/service.h"

namespace korvane {

// Every service, each defined in its own file under extractors/.
extern const Service AudioContainerListService;
extern const Service AudioSongListService;
extern const Service BreakService;
extern const Service BuffaService;
extern const Service ChannelOneService;
extern const Service DailymotionService;
extern const Service FacebookService;
extern const Service JamendoService;
extern const Service KarakortService;
extern const Service KinoLiveService;
extern const Service MailService;
extern const Service MolodejjService;
extern const Service MreporterService;
extern const Service NtvService;
extern const Service OchevidetsService;
extern const Service RamblerService;
extern const Service RealmusicService;
extern const Service RussiaService;
extern const Service RutubeService;
extern const Service SoundCloudService;
extern const Service TvigleService;
extern const Service TwitvidService;
extern const Service VestiService;
extern const Service Video24Service;
extern const Service VimeoService;
extern const Service VisualRianService;
extern const Service VkontakteService;
extern const Service VPleerService;
extern const Service WeboramaService;
extern const Service YandexMusicService;
extern const Service YandexVideoService;
extern const Service YouTubeService;

namespace {

// SetTmrCode: which timer a chosen page starts.
constexpr const Service* kSiteTimers[] = {
    &VkontakteService,  // before Rutube's host rule
    &RutubeService,      &MailService,  &BuffaService, &YouTubeService,
    &YandexMusicService, &VimeoService, &VestiService,
};

// isComplete: what a completed page runs.
constexpr const Service* kDocumentWalkers[] = {
    &KinoLiveService, &ChannelOneService, &TwitvidService,     &MolodejjService,   &VisualRianService,
    &Video24Service,  &RussiaService,     &RamblerService,     &OchevidetsService, &MreporterService,
    &NtvService,      &VPleerService,     &DailymotionService, &RutubeService,     &FacebookService,
    &WeboramaService, &SoundCloudService, &JamendoService,     &BreakService,      &TvigleService,
    &KarakortService, &RealmusicService,
};

// SetID: which extractor takes the analysed text. A row is named by its service and its name,
// so it is read from the service's descriptor once the descriptors are in place.
struct ServiceRow {
  const Service* service;
  std::string_view row;
};
constexpr ServiceRow kMarkerRows[] = {
    {&KinoLiveService, "kino-live player file"},
    {&VkontakteService, "VKontakte audio list, operate rows"},
    {&VkontakteService, "VKontakte audio list, playAudioNew rows"},
    {&BuffaService, "Buffa track list"},
    {&VkontakteService, "VKontakte video player"},
    {&VimeoService, "Vimeo player"},
    {&YouTubeService, "YouTube page"},
    {&AudioSongListService, "audioSong list"},
    {&AudioContainerListService, "audioContainerTrack list"},
    {&MailService, "Mail.Ru player settings"},
    {&WeboramaService, "Weborama song list"},
    {&YandexMusicService, "Yandex.Music track data"},
    {&TwitvidService, "Twitvid page"},
};

// MediaTitle: which service names the media the traffic watcher reports.
constexpr const Service* kTitleRules[] = {
    &VkontakteService,
    &YandexMusicService,
    &YandexVideoService,
    &YouTubeService,
};

struct BuiltIn {
  BuiltIn() {
    for (std::size_t i = 0; i < std::size(kMarkerRows); ++i)
      markerRows[i] = RowNamed(*kMarkerRows[i].service, kMarkerRows[i].row);
  }
  const MarkerRow* markerRows[std::size(kMarkerRows)] = {};
  ServiceTables tables{kSiteTimers, kDocumentWalkers, markerRows, kTitleRules};
};

}  // namespace

const ServiceTables& BuiltInServiceTables() {
  static const BuiltIn builtIn;
  return builtIn.tables;
}

}  // namespace korvane
