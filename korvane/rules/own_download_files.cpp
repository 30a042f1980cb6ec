/*
 * Handles the disk side of Korvane's own downloads around three paths per row: the partial file,
 * the engine's copy at the partial path plus ".download", and the final path. At quit, running and
 * paused rows have the engine's bytes linked over their partial files. At the next start,
 * TakeBackEngineBytes keeps the larger of the two. Completion and a fresh start move to a name
 * reserved by ReserveDownloadTarget when the path is taken, and failures land in row.reason.
 */
#include "korvane/rules/own_download_files.h"

#include <cerrno>
#include <filesystem>

#include "common/files.h"
#include "korvane/transfer/download_naming.h"

namespace korvane::rules {
namespace {

// -1 stands for "no size"; callers test for a negative value.
std::int64_t Bytes(const std::string& path) { return FileSizeOrDefault(path, -1); }

void Remove(const std::string& path) {
  // Errors are ignored, so removing a file that is already gone is not a failure.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The next free name beside the row's path, reserved; empty with the row's reason when none.
std::string OtherName(DownloadRow& row) {
  // The free name is sought in the folder of the current path, starting from the row's name.
  const std::string folder = std::filesystem::path(row.path).parent_path().string();
  auto other = ReserveDownloadTarget(folder, row.name, {});
  if (!other) {
    row.reason = other.error();
    return {};
  }
  return *other;
}

void Rename(DownloadRow& row, const std::string& path) {
  row.path = path;
  row.name = std::filesystem::path(path).filename().string();
}

}  // namespace

std::string EngineBytesPath(const std::string& partPath) { return partPath + ".download"; }

void RemovePartialBytes(const std::string& partPath) {
  if (partPath.empty()) return;
  Remove(EngineBytesPath(partPath));
  Remove(partPath);
}

void TakeBackEngineBytes(std::vector<DownloadRow>& rows) {
  for (DownloadRow& row : rows) {
    // Rows of pages and rows without a partial file are skipped.
    if (!row.own || row.partPath.empty()) continue;
    const std::string engine = EngineBytesPath(row.partPath);
    const std::int64_t engineBytes = Bytes(engine);
    if (engineBytes < 0) continue;
    std::error_code ec;
    // The rename runs only when the engine copy is strictly larger; otherwise, or when the rename
    // fails, the copy is dropped. Example: partial "12" and engine "12345" give received 5, while
    // partial "12345" and engine "12" keep the partial file.
    if (engineBytes > Bytes(row.partPath) && (std::filesystem::rename(engine, row.partPath, ec), !ec))
      row.received = Bytes(row.partPath);
    else
      Remove(engine);
  }
}

void KeepEngineBytesAtQuit(const std::vector<DownloadRow>& rows) {
  for (const DownloadRow& row : rows)
    if (row.own && !row.partPath.empty() &&
        (row.state == DownloadState::Running || row.state == DownloadState::Paused))
      LinkOver(EngineBytesPath(row.partPath), row.partPath);
}

bool CompleteOwnFile(DownloadRow& row) {
  if (row.partPath.empty()) return true;
  // EEXIST means another file took the path in the meantime; any other error fails with its
  // reason.
  if (MoveWithoutReplacing(row.partPath, row.path)) return true;
  if (errno != EEXIST) {
    row.reason = FileErrorReason(errno);
    return false;
  }
  const std::string other = OtherName(row);
  if (other.empty()) return false;
  const std::string otherPart = other + std::string(PartialFileSuffix);
  const bool moved = MoveWithoutReplacing(row.partPath, other);
  if (!moved) row.reason = FileErrorReason(errno);
  // The reservation file beside the new name goes whether or not the move worked; the row is
  // renamed only on success.
  Remove(otherPart);
  if (moved) Rename(row, other);
  return moved;
}

bool PrepareFreshStart(DownloadRow& row) {
  if (!row.own) return true;
  std::error_code ec;
  if (!std::filesystem::exists(row.path, ec)) {
    CreateNewFile(row.partPath);  // the name is held again while it runs; already held is fine
    return true;
  }
  // A taken path means the old bytes cannot continue under the new name, so ours and the engine's
  // are dropped first.
  RemovePartialBytes(row.partPath);
  const std::string other = OtherName(row);
  if (other.empty()) return false;
  Rename(row, other);
  row.partPath = other + std::string(PartialFileSuffix);
  return true;
}

bool ResumableOnDisk(const DownloadRow& row) {
  // Example: a total of 10 and a 5-byte partial file give true; 5 of 5, an unknown total, or a
  // missing file (-1) give false.
  if (!row.own || row.state != DownloadState::Failed || row.total <= 0) return false;
  const std::int64_t have = Bytes(row.partPath);
  return have > 0 && have < row.total;
}

}  // namespace korvane::rules
