#pragma once
// Web hosts of the services, one constant per host. Paths, query keys and markers that go with
// them stay literals beside the code that uses them.
#include <string_view>

namespace korvane {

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

}  // namespace korvane
