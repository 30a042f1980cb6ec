#pragma once
// Web hosts of the services that other cores take as parameters: the traffic watcher's request
// check, the address aliases and navigation rules, and the service chooser. Hosts only the
// analysis builds addresses on live in their service's file.
#include <string_view>

namespace korvane {

// VKontakte's domain; its numbered media servers are cs<N>.<domain>.
inline constexpr std::string_view VkontakteDomain = "vkontakte.ru";
inline constexpr std::string_view YouTubeWebHost = "youtube.com";
inline constexpr std::string_view TvigleWebHost = "www.tvigle.ru";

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
