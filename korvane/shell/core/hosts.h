#pragma once
// Hosts the shell names in its defaults, aliases and navigation rules.
#include <string_view>

namespace korvane::shell {

inline constexpr std::string_view VkontakteWebHost = "vkontakte.ru";
inline constexpr std::string_view MyWorldWebHost = "my.mail.ru";
inline constexpr std::string_view MailVideoHost = "video.mail.ru";
inline constexpr std::string_view FacebookWebHost = "www.facebook.com";
inline constexpr std::string_view DilandauWebHost = "www.dilandau.eu";
inline constexpr std::string_view CorbinaTvWebHost = "tv.corbina.ru";
// The maker's web site (help, FAQ, About link), with its scheme and no trailing "/".
inline constexpr std::string_view MakerSite = "http://www.halvenor.ru";

}  // namespace korvane::shell
