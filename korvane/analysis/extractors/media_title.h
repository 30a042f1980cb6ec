#pragma once
// Titles for media the traffic watcher reports, taken from the page the user is looking at.
#include <string>
#include <string_view>

namespace korvane {

class PageAnalysis;

// The title for a reported address, by the service of the current page.
std::string MediaTitle(PageAnalysis& page, std::string_view address);

// The title of the video on a VKontakte video page (its body markup), or pageTitle.
std::string VkVideoTitle(std::string_view markup, std::string_view pageTitle);

}  // namespace korvane
