#pragma once
// What Korvane's own downloads do on disk around the engine: the engine writes a download's bytes
// beside its partial file and deletes them when the profile goes with the download running, so
// the bytes are kept at quit and taken back at the next start; a finished or restarted download
// gets a name no other file took meanwhile.
#include <string>
#include <vector>

#include "korvane/rules/download_rows.h"

namespace korvane::rules {

// Where the engine writes the bytes of a download whose partial file is partPath.
std::string EngineBytesPath(const std::string& partPath);

// Removes the partial bytes (the engine's and ours) of a download nobody can resume any more.
void RemovePartialBytes(const std::string& partPath);

// Rows read back at start: where the engine's bytes outgrew the partial file they become it (and
// the row's received follows); otherwise they go.
void TakeBackEngineBytes(std::vector<DownloadRow>& rows);

// At quit: the bytes of own running and paused rows stay as their partial files.
void KeepEngineBytesAtQuit(const std::vector<DownloadRow>& rows);

// The finished download's partial file renamed to its path, or to the next free name when
// another file took that meanwhile (the row's path and name follow). False with the row's reason.
bool CompleteOwnFile(DownloadRow& row);

// Before a retry from the first byte: the same name unless another file took it meanwhile (then
// the next free one, the row's names following), its partial file held again. False with the
// row's reason when no name could be had.
bool PrepareFreshStart(DownloadRow& row);

// A failed own row whose partial file holds some but not all of a known total: a resume outside
// the engine continues from there.
bool ResumableOnDisk(const DownloadRow& row);

}  // namespace korvane::rules
