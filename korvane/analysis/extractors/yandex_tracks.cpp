// Yandex.Music track data: stored from the music page, read back for reported tracks.
#include "korvane/analysis/extractors/yandex_tracks.h"
#include "korvane/analysis/service.h"

#include <optional>
#include <unordered_set>

#include "common/files.h"
#include "common/ini_file.h"
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/links/media_link.h"

namespace korvane {

using namespace cut;

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// nullopt when the text holds no track list at all (then nothing is stored).
std::optional<std::vector<YandexTrack>> TracksOfPage(std::string_view pageText) {
  const std::string text = ReplaceAll(pageText, "&quot;", "\"");
  if (!Contains(text, "tracks:[{\"id\":\"") && !Contains(text, "return {\"id")) return std::nullopt;
  std::vector<YandexTrack> tracks;
  MarkerScan scan(text);
  std::string_view rest = text;
  while (scan.Contains(rest, "{\"id\":\"")) {
    rest = scan.After(rest, "{\"id\":\"");
    // The part of the track object before its duration.
    const std::string_view record = scan.BeforeOr(rest, "\"duration\":\"", {});
    YandexTrack track;
    track.id = scan.Before(record, "\"");
    track.artist = Between(scan, record, "artist\":\"", "\"");
    track.title = Between(scan, record, "title\":\"", "\"");
    track.album = scan.Before(scan.After(record, "album_id\":\""), "\"");
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// The page supplies every field: an id that is not a plain number or a line break in a text
// would write lines (whole sections) of its own into the file.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::vector<YandexTrack> StorableTracks(const std::vector<YandexTrack>& tracks) {
  std::vector<YandexTrack> out;
  for (const auto& t : tracks)
    if (IsDigits(t.id))
      out.push_back(
          {t.id, WithoutLineBreaks(t.artist), WithoutLineBreaks(t.title), WithoutLineBreaks(t.album)});
  return out;
}

}  // namespace

std::string CashFilePath(const std::string& folder) {
  if (folder.empty()) return {};
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += CashFileName;
  return path;
}

std::string CashFilePath(const PageAnalysis& page) {
  return CashFilePath(page.StateFolder.empty() ? page.ProgramFolder : page.StateFolder);
}

std::vector<YandexTrack> ParseYandexTracks(std::string_view text) {
  auto tracks = TracksOfPage(text);
  return tracks ? std::move(*tracks) : std::vector<YandexTrack>{};
}

std::vector<std::string> MergeCashLines(std::vector<std::string> lines,
                                        const std::vector<YandexTrack>& tracks) {
  // New entries go to the top, so the oldest stand at the bottom: those are the ones to lose,
  // never the tracks the user is listening to now.
  if (lines.size() > 2 * CashEntryLimit) lines.resize(lines.size() - 2 * CashTrimEntries);

  std::unordered_set<std::string> stored;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) stored.insert(lines[i] + '\n' + lines[i + 1]);

  std::vector<std::string> added;  // in the order they go to the top, newest last
  for (const auto& t : tracks) {
    std::string header = Concat({"[", t.id, "]"});
    std::string value = Concat({"id=", t.artist, FieldSeparator, t.title, FieldSeparator, t.album});
    if (!stored.insert(header + '\n' + value).second) continue;
    added.push_back(std::move(value));
    added.push_back(std::move(header));
  }
  std::vector<std::string> merged(added.rbegin(), added.rend());
  merged.insert(merged.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  return merged;
}

bool StoreTracksInCash(const std::string& path, const std::vector<YandexTrack>& tracks) {
  if (path.empty()) return false;
  auto lines = MergeCashLines(ReadLines(path).value_or(std::vector<std::string>{}), StorableTracks(tracks));
  return WriteFileAtomic(path, JoinLines(lines));
}

std::string CashTrackValue(const std::string& path, std::string_view id) {
  if (path.empty()) return {};
  return IniFile(path).ReadString(id, "id", {});
}

void StoreYandexTracks(PageAnalysis& page, std::string_view text) {
  const auto tracks = TracksOfPage(text);
  if (!tracks) return;
  StoreTracksInCash(CashFilePath(page), *tracks);
  page.Links().MarkFilled();
}

std::string YandexTrackTitle(const std::string& cashPath, std::string_view pageTitle,
                             std::string_view address) {
  std::string_view id = TextBefore(TextAfter(address, "?track-id="), "&");
  if (!IsDigits(id)) id = TextBefore(id, "?");
  const std::string value = CashTrackValue(cashPath, id);
  if (value.empty()) return std::string(pageTitle);
  return Concat({TextBefore(value, FieldSeparator), " - ",
                 TextBefore(TextAfter(value, FieldSeparator), FieldSeparator)});
}

constexpr MarkerRow YandexTracksRow{.name = "Yandex.Music track data",
                                    .recognises =
                                        [](const PageAnalysis&, std::string_view text) {
                                          return Contains(text, "tracks:[{") ||
                                                 Contains(text, "return {&quot;id") ||
                                                 Contains(text, "return {\"id");
                                        },
                                    .extract = StoreYandexTracks};
constexpr const MarkerRow* kRows[] = {&YandexTracksRow};
extern constexpr Service YandexMusicService{
    .name = "Yandex.Music",
    .label = "music.yandex",
    .timer = {.name = "MusYndxTmr", .intervalMs = 1000},
    .rows = kRows,
    .title = [](PageAnalysis& page, std::string_view address, const std::string& pageTitle) {
      return YandexTrackTitle(CashFilePath(page), pageTitle, address);
    }};

}  // namespace korvane
