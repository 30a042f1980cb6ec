#pragma once
// The downloads window's rows without Qt: one per download, newest first, their progress,
// speed and time left, the texts a row shows, and the list kept in "downloads.ini" so that it
// survives a restart.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::rules {

enum class DownloadState { Running, Paused, Finished, Failed, Cancelled };

struct DownloadRow {
  std::uint64_t id = 0;  // unique in this run
  std::string name;      // the file's name as shown
  std::string path;      // the finished file's full path
  std::string partPath;  // where the bytes are while it runs; empty: written at path itself
  std::string address;   // what is fetched
  std::string referrer;  // the page it came from; empty for none
  std::int64_t received = 0;
  std::int64_t total = -1;  // -1: unknown
  DownloadState state = DownloadState::Running;
  std::string reason;  // why it failed
  bool own = false;    // started by Korvane, not by a page: it may be resumed after a restart
  double bytesPerSecond = 0;

  // Speed is measured from here.
  std::int64_t sampleBytes = 0;
  std::int64_t sampleMs = -1;
  // A stream's save counts segments as well; its byte total is never known beforehand.
  std::int64_t segmentsDone = 0;
  std::int64_t segmentsTotal = 0;
  bool stream = false;
};

// "Загрузка", "Пауза", "Готово", "Ошибка: REASON", "Отменено".
std::string DownloadStateText(const DownloadRow& row);
// "1:05", "1:02:03"; empty when it cannot be told (no speed, no total, not running).
std::string TimeLeftText(const DownloadRow& row);
// 0..100, or -1 when the total is unknown.
int RowPercent(const DownloadRow& row);

// The row buttons that apply to a row as it stands.
struct RowButtons {
  bool pause = false, resume = false, cancel = false, retry = false, open = false, folder = false;
  bool operator==(const RowButtons&) const = default;
};
RowButtons ButtonsFor(const DownloadRow& row);

// Why a row read back from disk stopped: it was running or paused when the program ended.
inline constexpr std::string_view InterruptedReason = "прервано";

class DownloadRows {
 public:
  // Adds the row at the top and gives its id.
  std::uint64_t Add(DownloadRow row);
  DownloadRow* Find(std::uint64_t id);
  const DownloadRow* Find(std::uint64_t id) const;
  void Remove(std::uint64_t id);
  const std::vector<DownloadRow>& Rows() const { return rows_; }

  // New progress at nowMs (a steady clock): the speed follows a moving average of samples at
  // least half a second apart, so that it neither jumps with every block nor lags for long.
  void Progress(std::uint64_t id, std::int64_t received, std::int64_t total, std::int64_t nowMs);

  // The row buttons' state changes. Restart: running again from `received` bytes, its reason
  // and speed starting afresh. Fail and Cancel end a row that has not ended well already.
  void Restart(std::uint64_t id, std::int64_t received);
  void Fail(std::uint64_t id, std::string reason);
  void Cancel(std::uint64_t id);
  // Retry is for a failed row; a stream's is not retried (a click on its entry saves it anew).
  bool CanRetry(std::uint64_t id) const;
  // Cancel is for a row that has not finished nor been cancelled.
  bool CanCancel(std::uint64_t id) const;

  // The paths running and paused downloads will write: no other download may take them.
  std::set<std::string> HeldPaths() const;

  int RunningCount() const;
  // Over the running downloads whose total is known; -1 when there is none.
  int OverallPercent() const;

  // downloads.ini: every row but the cancelled ones. Rows that were running or paused read back
  // as failed (interrupted), and the bytes they had are taken from their partial file's size.
  std::string SaveText() const;
  static std::vector<DownloadRow> Load(const std::string& iniPath);
  // Rows read back go below the ones there, in their order, with ids of this run.
  void AddRestored(std::vector<DownloadRow> rows);

 private:
  std::vector<DownloadRow> rows_;  // newest first
  std::uint64_t nextId_ = 1;
};

}  // namespace korvane::rules
