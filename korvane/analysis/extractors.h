#pragma once
// Every service the analysis knows, each defined in its own file under extractors/: its
// descriptor, the rows and documents the tables and tests name, and the extractors its tests
// call. The order of recognition lives in extractor_registry.cpp alone.
#include <string>
#include <string_view>

#include "korvane/analysis/service.h"

namespace korvane {

// audio_container.cpp: audio lists of audioContainerTrack rows.
extern const Service AudioContainerListService;
extern const MarkerRow AudioContainerRow;
void ExtractAudioContainerRows(PageAnalysis& page, std::string_view text);

// audio_song.cpp: audio lists of audioSong rows.
extern const Service AudioSongListService;
extern const MarkerRow AudioSongRow;
void ExtractAudioSongRows(PageAnalysis& page, std::string_view text);

// break_video.cpp
extern const Service BreakService;
void ExtractBreak(PageAnalysis& page);

// buffa.cpp
extern const Service BuffaService;
extern const MarkerRow BuffaRow;
void ExtractBuffa(PageAnalysis& page, std::string_view text);

// channel_one.cpp
extern const Service ChannelOneService;
extern const SecondaryDocument ChannelOneFeed;
void RequestChannelOne(PageAnalysis& page);
void ReadChannelOneDocument(PageAnalysis& page, std::string_view text);

// dailymotion.cpp
extern const Service DailymotionService;
void ExtractDailymotion(PageAnalysis& page);

// facebook.cpp
extern const Service FacebookService;
void ExtractFacebook(PageAnalysis& page);

// jamendo.cpp
extern const Service JamendoService;
void ExtractJamendo(PageAnalysis& page);

// karakort.cpp
extern const Service KarakortService;
void ExtractKarakort(PageAnalysis& page);

// kino_live.cpp
extern const Service KinoLiveService;
extern const MarkerRow KinoLiveFileRow;
extern const SecondaryDocument KinoLivePlaylist;
void ExtractKinoLive(PageAnalysis& page);
void ExtractKinoLiveFile(PageAnalysis& page, std::string_view text);
void ReadKinoLivePlaylist(PageAnalysis& page, std::string_view text);

// mailru_player.cpp: Mail.Ru's pages and its music player.
extern const Service MailService;
extern const MarkerRow MailRuPlayerRow;
void ExtractMailRuPlayer(PageAnalysis& page, std::string_view text);

// molodejj.cpp
extern const Service MolodejjService;
extern const SecondaryDocument MolodejjVideoInfo;
void RequestMolodejj(PageAnalysis& page);
void ReadMolodejjDocument(PageAnalysis& page, std::string_view text);

// mreporter.cpp
extern const Service MreporterService;
extern const SecondaryDocument MreporterVideo;
void RequestMreporter(PageAnalysis& page);
void ReadMreporterDocument(PageAnalysis& page, std::string_view text);

// ntv.cpp
extern const Service NtvService;
void ExtractNtv(PageAnalysis& page);

// ochevidets.cpp
extern const Service OchevidetsService;
void ExtractOchevidets(PageAnalysis& page);

// rambler.cpp
extern const Service RamblerService;
extern const SecondaryDocument RamblerFlashConfig;
void RequestRambler(PageAnalysis& page);
void ReadRamblerDocument(PageAnalysis& page, std::string_view text);

// realmusic.cpp
extern const Service RealmusicService;
void ExtractRealmusic(PageAnalysis& page);

// russia.cpp
extern const Service RussiaService;
extern const SecondaryDocument RussiaVideoData;
void RequestRussia(PageAnalysis& page);
void ReadRussiaDocument(PageAnalysis& page, std::string_view text);

// rutube.cpp
extern const Service RutubeService;
extern const SecondaryDocument RutubePlaylist;
void RequestRutube(PageAnalysis& page);
void ReadRutubeDocument(PageAnalysis& page, std::string_view text);

// soundcloud.cpp
extern const Service SoundCloudService;
void ExtractSoundCloud(PageAnalysis& page);

// tvigle.cpp
extern const Service TvigleService;
extern const SecondaryDocument TvigleVideoTask;
void RequestTvigle(PageAnalysis& page);
void ReadTvigleDocument(PageAnalysis& page, std::string_view text);

// twitvid.cpp
extern const Service TwitvidService;
extern const MarkerRow TwitvidRow;
void ExtractTwitvid(PageAnalysis& page, std::string_view text);

// vesti.cpp
extern const Service VestiService;
extern const MarkerRow VestiPlayerRow;
void ExtractVesti(PageAnalysis& page, std::string_view text);

// video24.cpp
extern const Service Video24Service;
extern const SecondaryDocument Video24Clip;
void RequestVideo24(PageAnalysis& page);
void ReadVideo24Document(PageAnalysis& page, std::string_view text);

// vimeo.cpp
extern const Service VimeoService;
extern const MarkerRow VimeoRow;
void ExtractVimeo(PageAnalysis& page, std::string_view text);

// visualrian.cpp
extern const Service VisualRianService;
void ExtractVisualRian(PageAnalysis& page);

// vkontakte.cpp: its audio lists (two layouts), its video player and its media titles.
extern const Service VkontakteService;
extern const MarkerRow VkOperateAudioRow;
extern const MarkerRow VkPlayAudioNewRow;
extern const MarkerRow VkVideoRow;
void ExtractVkOperateAudio(PageAnalysis& page, std::string_view text);
void ExtractVkPlayAudioNew(PageAnalysis& page, std::string_view text);
void ExtractVkVideo(PageAnalysis& page, std::string_view text);
// The title of the video on a VKontakte video page (its body markup), or pageTitle.
std::string VkVideoTitle(std::string_view markup, std::string_view pageTitle);

// vpleer.cpp
extern const Service VPleerService;
void ExtractVPleer(PageAnalysis& page);

// weborama.cpp
extern const Service WeboramaService;
extern const MarkerRow WeboramaRow;
void ExtractWeborama(PageAnalysis& page, std::string_view text);

// yandex_tracks.cpp: Yandex.Music (more in yandex_tracks.h).
extern const Service YandexMusicService;
extern const MarkerRow YandexTracksRow;

// yandex_video.cpp
extern const Service YandexVideoService;

// youtube.cpp
extern const Service YouTubeService;
extern const MarkerRow YouTubeRow;
void ExtractYouTube(PageAnalysis& page, std::string_view text);

// Not a service: the MVTmr handler, which turns the report in PageAnalysis::Sniffed into an
// entry (sniffed_media.cpp).
void HandleSniffedMedia(PageAnalysis& page);

}  // namespace korvane
