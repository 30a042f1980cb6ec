/*
 * Keeps the download rows in one vector, newest first, and derives what a row shows from its
 * fields: state text, time left, percent and the buttons that apply. Progress samples feed a
 * smoothed speed, which TimeLeftText divides into the bytes still missing; Restart clears the
 * sample so that speed is measured afresh. Fail and Cancel go through CanCancel, so a finished or
 * cancelled row keeps its state. SaveText writes INI sections numbered without gaps, which lets
 * Load stop at the first section with no name, and Load brings back every unfinished row as
 * failed.
 */
#include "korvane/rules/download_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/ini_file.h"

namespace korvane::rules {
namespace {

// Progress calls closer than this to the last sample only store received and total, and the sample
// stays where it was.
constexpr std::int64_t kSampleMs = 500;
constexpr double kSmoothing = 0.3;  // weight of the newest sample

// Keys of the state= line; Load tells apart only "finished", "running" and "paused" and reads any
// other key as failed.
const char* StateKey(DownloadState s) {
  switch (s) {
    case DownloadState::Running:
      return "running";
    case DownloadState::Paused:
      return "paused";
    case DownloadState::Finished:
      return "finished";
    case DownloadState::Failed:
      return "failed";
    case DownloadState::Cancelled:
      return "cancelled";
  }
  // Reached only for a value outside the enumerators, which is then saved as failed.
  return "failed";
}

// Values go in quotes, which the reader takes off again, so that blanks and quotes at their
// ends survive; a line break would end the value early.
std::string Quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out + "\"";
}

// Size of a regular file; 0 for an empty path, a missing file or a non-regular entry such as a
// folder.
std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size;
}

}  // namespace

std::string DownloadStateText(const DownloadRow& row) {
  switch (row.state) {
    case DownloadState::Running:
      return "Загрузка";
    case DownloadState::Paused:
      return "Пауза";
    case DownloadState::Finished:
      return "Готово";
    case DownloadState::Failed:
      // Only a failed row carries a reason, set by Fail or Load.
      return "Ошибка: " + row.reason;
    case DownloadState::Cancelled:
      return "Отменено";
  }
  return {};
}

std::string TimeLeftText(const DownloadRow& row) {
  // Empty unless a running row has a known total, at least 1 B/s and no more received than its
  // total.
  if (row.state != DownloadState::Running || row.total < 0 || row.bytesPerSecond < 1 ||
      row.received > row.total)
    return {};
  // E.g. total 10,000,000, received 1,000,000 at 1,000,000 B/s gives 9 s, shown as "0:09".
  const double seconds = static_cast<double>(row.total - row.received) / row.bytesPerSecond;
  // Estimates above 100 hours (360,000 s) give no text.
  if (seconds > 100.0 * 3600) return {};
  // Rounded to the nearest second; 3723 s gives "1:02:03" and 65 s gives "1:05".
  const auto s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

int RowPercent(const DownloadRow& row) {
  // With no byte total, a row with a segment count goes by segments: 3 of 4 gives 75.
  if (row.total <= 0 && row.segmentsTotal > 0)
    return static_cast<int>(std::clamp<std::int64_t>(row.segmentsDone * 100 / row.segmentsTotal, 0, 100));
  // A finished row with total 0 is an empty file and counts as complete; any other unknown total
  // gives -1.
  if (row.total <= 0) return row.total == 0 && row.state == DownloadState::Finished ? 100 : -1;
  // Clamped because received may pass total: 90 of 60 is 150, shown as 100.
  return static_cast<int>(std::clamp<std::int64_t>(row.received * 100 / row.total, 0, 100));
}

// Stream rows get neither pause nor retry; every state but Cancelled keeps the folder button.
RowButtons ButtonsFor(const DownloadRow& row) {
  const bool running = row.state == DownloadState::Running;
  const bool paused = row.state == DownloadState::Paused;
  const bool failed = row.state == DownloadState::Failed;
  RowButtons b;
  b.pause = running && !row.stream;
  b.resume = paused;
  b.cancel = running || paused || failed;
  b.retry = failed && !row.stream;
  b.open = row.state == DownloadState::Finished;
  b.folder = row.state != DownloadState::Cancelled;
  return b;
}

// Ids come from a counter that only grows, so a removed row's id does not come back in this run.
std::uint64_t DownloadRows::Add(DownloadRow row) {
  row.id = nextId_++;
  rows_.insert(rows_.begin(), std::move(row));
  return rows_.front().id;
}

// Any id the rows carry is overwritten with a fresh one from the same counter.
void DownloadRows::AddRestored(std::vector<DownloadRow> rows) {
  for (auto& row : rows) {
    row.id = nextId_++;
    rows_.push_back(std::move(row));
  }
}

// Linear search; the pointer holds only until Add, AddRestored or Remove changes rows_.
DownloadRow* DownloadRows::Find(std::uint64_t id) {
  auto it = std::find_if(rows_.begin(), rows_.end(), [id](const DownloadRow& r) { return r.id == id; });
  return it == rows_.end() ? nullptr : &*it;
}

const DownloadRow* DownloadRows::Find(std::uint64_t id) const {
  return const_cast<DownloadRows*>(this)->Find(id);
}

void DownloadRows::Remove(std::uint64_t id) {
  std::erase_if(rows_, [id](const DownloadRow& r) { return r.id == id; });
}

void DownloadRows::Progress(std::uint64_t id, std::int64_t received, std::int64_t total, std::int64_t nowMs) {
  DownloadRow* row = Find(id);
  if (!row) return;
  row->received = received;
  row->total = total;
  // The first call after Add or Restart (sampleMs -1), or received falling below the sample, only
  // sets the starting point.
  if (row->sampleMs < 0 || received < row->sampleBytes) {
    row->sampleMs = nowMs;
    row->sampleBytes = received;
    return;
  }
  const std::int64_t elapsed = nowMs - row->sampleMs;
  // The old sample is kept, so the next call measures over the longer span.
  if (elapsed < kSampleMs) return;
  const double speed =
      static_cast<double>(received - row->sampleBytes) * 1000.0 / static_cast<double>(elapsed);
  // The first speed is taken as is; later ones blend, e.g. 1,000,000 then 2,000,000 B/s gives
  // 0.3*2,000,000 + 0.7*1,000,000 = 1,300,000.
  row->bytesPerSecond =
      row->bytesPerSecond <= 0 ? speed : kSmoothing * speed + (1 - kSmoothing) * row->bytesPerSecond;
  row->sampleMs = nowMs;
  row->sampleBytes = received;
}

void DownloadRows::Restart(std::uint64_t id, std::int64_t received) {
  DownloadRow* row = Find(id);
  if (!row) return;
  row->state = DownloadState::Running;
  row->reason.clear();
  row->received = received;
  row->sampleMs = -1;
  row->bytesPerSecond = 0;
}

void DownloadRows::Fail(std::uint64_t id, std::string reason) {
  DownloadRow* row = Find(id);
  // A failed row may fail again, replacing its reason.
  if (!row || !CanCancel(id)) return;
  row->state = DownloadState::Failed;
  row->reason = std::move(reason);
}

void DownloadRows::Cancel(std::uint64_t id) {
  if (DownloadRow* row = Find(id); row && CanCancel(id)) row->state = DownloadState::Cancelled;
}

bool DownloadRows::CanRetry(std::uint64_t id) const {
  const DownloadRow* row = Find(id);
  return row && row->state == DownloadState::Failed && !row->stream;
}

bool DownloadRows::CanCancel(std::uint64_t id) const {
  const DownloadRow* row = Find(id);
  return row && row->state != DownloadState::Finished && row->state != DownloadState::Cancelled;
}

// Failed rows hold nothing, so their paths may be taken by another download.
std::set<std::string> DownloadRows::HeldPaths() const {
  std::set<std::string> held;
  for (const DownloadRow& r : rows_)
    if (r.state == DownloadState::Running || r.state == DownloadState::Paused) held.insert(r.path);
  return held;
}

int DownloadRows::RunningCount() const {
  return static_cast<int>(std::count_if(
      rows_.begin(), rows_.end(), [](const DownloadRow& r) { return r.state == DownloadState::Running; }));
}

// Each row's received is capped at its total before summing; 50 of 100 plus 0 of 300 gives
// 50*100/400 = 12 by integer division.
int DownloadRows::OverallPercent() const {
  std::int64_t got = 0, total = 0;
  for (const auto& r : rows_)
    if (r.state == DownloadState::Running && r.total > 0) {
      got += std::min(r.received, r.total);
      total += r.total;
    }
  return total > 0 ? static_cast<int>(got * 100 / total) : -1;
}

std::string DownloadRows::SaveText() const {
  std::string text;
  int n = 0;
  for (const auto& r : rows_) {
    if (r.state == DownloadState::Cancelled) continue;
    // Numbered over the kept rows only, so skipped cancelled rows leave no gap for Load to stop
    // at.
    text += "[" + std::to_string(++n) + "]\n";
    text += "name=" + Quoted(r.name) + "\n";
    text += "path=" + Quoted(r.path) + "\n";
    text += "part=" + Quoted(r.partPath) + "\n";
    text += "address=" + Quoted(r.address) + "\n";
    text += "referrer=" + Quoted(r.referrer) + "\n";
    // Numbers go bare; only the text fields are quoted.
    text += "received=" + std::to_string(r.received) + "\n";
    text += "total=" + std::to_string(r.total) + "\n";
    text += "state=" + std::string(StateKey(r.state)) + "\n";
    text += "reason=" + Quoted(r.reason) + "\n";
    text += std::string("own=") + (r.own ? "1" : "0") + "\n";
    // A stream row's address is its playlist: retried as a plain download it would save the text.
    text += std::string("stream=") + (r.stream ? "1" : "0") + "\n";
  }
  return text;
}

std::vector<DownloadRow> DownloadRows::Load(const std::string& iniPath) {
  std::vector<DownloadRow> rows;
  IniFile ini(iniPath);
  // Sections 1, 2, ... are read until one has no name key; any section after a gap is not read.
  for (int n = 1;; ++n) {
    const std::string section = std::to_string(n);
    const auto name = ini.ReadValue(section, "name");
    if (!name) break;
    DownloadRow r;
    r.name = *name;
    r.path = ini.ReadString(section, "path", "");
    r.partPath = ini.ReadString(section, "part", "");
    r.address = ini.ReadString(section, "address", "");
    r.referrer = ini.ReadString(section, "referrer", "");
    // Kept in range: received at least 0, total at least -1 (unknown).
    r.received = std::max<std::int64_t>(0, ini.ReadInteger(section, "received", 0));
    r.total = std::max<std::int64_t>(-1, ini.ReadInteger(section, "total", -1));
    r.reason = ini.ReadString(section, "reason", "");
    r.own = ini.ReadBool(section, "own", false);
    r.stream = ini.ReadBool(section, "stream", false);
    const std::string state = ini.ReadString(section, "state", "failed");
    if (state == "finished") {
      r.state = DownloadState::Finished;
    } else if (state == "running" || state == "paused") {
      // What counts is what reached the disk, not what the last save said.
      r.state = DownloadState::Failed;
      r.reason = std::string(InterruptedReason);
      // With no partial file the bytes were written at path itself, so that file's size is taken.
      r.received = FileSize(r.partPath.empty() ? r.path : r.partPath);
    } else {
      // Saved failed rows and unknown keys come back failed; a finished row keeps its saved byte
      // count.
      r.state = DownloadState::Failed;
      if (r.reason.empty()) r.reason = std::string(InterruptedReason);
      // Without partPath the saved received count stays.
      if (!r.partPath.empty()) r.received = FileSize(r.partPath);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace korvane::rules
