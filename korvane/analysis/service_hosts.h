#pragma once
// Web hosts of the services, one constant per host, and the test of an address against one.
// Paths, query keys and markers that go with them stay literals beside the code that uses them.
#include <string_view>

namespace korvane {

// An address on a service's web host, with or without the "www." its pages are also served on.
constexpr bool OnWebHost(std::string_view address, std::string_view host) {
  for (std::string_view scheme : {"http://", "http://www."}) {
    if (address.starts_with(scheme) && address.substr(scheme.size()).starts_with(host)) return true;
  }
  return false;
}

inline constexpr std::string_view RutubeWebHost = "rutube.ru";
inline constexpr std::string_view KinoLiveWebHost = "kino-live.org";
// VKontakte's domain; its numbered media servers are cs<N>.<domain>.
inline constexpr std::string_view VkontakteDomain = "vkontakte.ru";
inline constexpr std::string_view YouTubeWebHost = "youtube.com";
// Hosts the marker-recognised layouts build addresses on.
inline constexpr std::string_view VestiPictureHost = "pics.vesti.ru";
inline constexpr std::string_view WeboramaAudioHost = "audio.weborama.ru";
inline constexpr std::string_view BuffaStreamHost = "stream.buffa.ru";
inline constexpr std::string_view VimeoPlayerHost = "player.vimeo.com";

// Hosts the extractors that read a page through its browser build addresses on.
inline constexpr std::string_view VPleerWebHost = "vpleer.ru";
inline constexpr std::string_view SoundCloudMediaHost = "media.soundcloud.com";
inline constexpr std::string_view JamendoStreamHost = "stream.jamendo.com";
inline constexpr std::string_view KarakortWebHost = "www.karakort.ru";
inline constexpr std::string_view RealmusicFilesHost = "files.realmusic.ru";
// Hosts of the secondary documents.
inline constexpr std::string_view MolodejjVideoInfoHost = "www.molodejj.tv";
inline constexpr std::string_view RussiaWebHost = "www.russia.ru";
inline constexpr std::string_view RamblerVisionHost = "vision.rambler.ru";
inline constexpr std::string_view MreporterWebHost = "www.mreporter.ru";
inline constexpr std::string_view Video24WebHost = "www.24video.net";
inline constexpr std::string_view TvigleWebHost = "www.tvigle.ru";
inline constexpr std::string_view RutubeVideoHost = "video.rutube.ru";
inline constexpr std::string_view RutubePlaylistHost = "bl.rutube.ru";

// Hosts the shell's address aliases and navigation rules name.
inline constexpr std::string_view MyWorldWebHost = "my.mail.ru";
inline constexpr std::string_view MailVideoHost = "video.mail.ru";
inline constexpr std::string_view FacebookWebHost = "www.facebook.com";
inline constexpr std::string_view DilandauWebHost = "www.dilandau.eu";
inline constexpr std::string_view CorbinaTvWebHost = "tv.corbina.ru";

// Hosts the traffic watcher's request check knows media requests by (with YouTubeWebHost,
// MailVideoHost and TvigleWebHost above).
inline constexpr std::string_view MailVideoCdnDomain = "mycdn.me";
inline constexpr std::string_view GoogleVideoDomain = "googlevideo.com";
inline constexpr std::string_view IntvDomain = "intv.ru";
inline constexpr std::string_view NarodTvDomain = "narod.tv";
inline constexpr std::string_view BigmirDomain = "bigmir.net";
inline constexpr std::string_view YandexMusicHost = "music.yandex.ru";
inline constexpr std::string_view SoundCloudDomain = "soundcloud.com";

// Hosts the service chooser sets the home and search pages to (the services' historical hosts;
// with YouTubeWebHost, FacebookWebHost, MyWorldWebHost, VkontakteDomain, YandexMusicHost and
// SoundCloudDomain above).
inline constexpr std::string_view WeboramaWebHost = "weborama.ru";
inline constexpr std::string_view TwitterWebHost = "twitter.com";
inline constexpr std::string_view TwitVidWebHost = "twitvid.com";
inline constexpr std::string_view YandexWebHost = "yandex.ru";
inline constexpr std::string_view YandexVideoHost = "video.yandex.ru";

}  // namespace korvane
