// The order in which services are recognised. Everything else about a service lives in its own
// file under extractors/; in each table the first entry that takes the page decides, so an
// entry's place is part of the program's behaviour.
#include "korvane/analysis/extractors.h"

namespace korvane {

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

// SetID: which extractor takes the analysed text.
constexpr const MarkerRow* kMarkerRows[] = {
    &KinoLiveFileRow, &VkOperateAudioRow, &VkPlayAudioNewRow, &BuffaRow,          &VkVideoRow,
    &VimeoRow,        &YouTubeRow,        &AudioSongRow,      &AudioContainerRow, &MailRuPlayerRow,
    &WeboramaRow,     &YandexTracksRow,   &TwitvidRow,
};

// MediaTitle: which service names the media the traffic watcher reports.
constexpr const Service* kTitleRules[] = {
    &VkontakteService,
    &YandexMusicService,
    &YandexVideoService,
    &YouTubeService,
};

constexpr ServiceTables kBuiltIn{kSiteTimers, kDocumentWalkers, kMarkerRows, kTitleRules};

}  // namespace

const ServiceTables& BuiltInServiceTables() { return kBuiltIn; }

}  // namespace korvane
