#pragma once
// Yandex.Music track data kept in "cashN.ini": the music page holds the tracks' artists and
// titles, the traffic watcher later sees only their addresses.
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class PageAnalysis;

inline constexpr std::string_view CashFileName = "cashN.ini";
// Above this many entries the file loses its CashTrimEntries oldest ones before new ones go in.
inline constexpr std::size_t CashEntryLimit = 400;
inline constexpr std::size_t CashTrimEntries = 200;

struct YandexTrack {
  std::string id, artist, title, album;
};

// The path of cashN.ini in a folder (the folder name may or may not end in "/").
std::string CashFilePath(const std::string& folder);
// cashN.ini of the folder where the program's files live (the state folder, else the program
// folder); empty when the page knows neither.
std::string CashFilePath(const PageAnalysis& page);

// The track objects of a page text ("&quot;" already or not yet replaced); none when the text
// holds no track list.
std::vector<YandexTrack> ParseYandexTracks(std::string_view text);

// The lines of cashN.ini after storing the tracks: the oldest entries dropped when the file is
// over its limit, then each track not yet stored put at the top.
std::vector<std::string> MergeCashLines(std::vector<std::string> lines,
                                        const std::vector<YandexTrack>& tracks);

// Loads, merges and saves the file; false when it cannot be written (the old file then stays).
// Only tracks with a numeric id are stored, their texts without line breaks.
bool StoreTracksInCash(const std::string& path, const std::vector<YandexTrack>& tracks);

// The value of the key "id" in the section named id, read as an INI file; empty when missing.
std::string CashTrackValue(const std::string& path, std::string_view id);

// YandexTracksRow's extractor: stores the tracks of the page into cashN.ini of the state folder; adds no
// entry.
void StoreYandexTracks(PageAnalysis& page, std::string_view text);

// "Artist - Title" of the track an address plays, or pageTitle when cashN.ini does not know it.
std::string YandexTrackTitle(const std::string& cashPath, std::string_view pageTitle,
                             std::string_view address);

}  // namespace korvane
