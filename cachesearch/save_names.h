#pragma once
// Names of saved cache files: what the save dialog proposes and what the copies are called.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cachesearch/find_by_size.h"
#include "common/file_names.h"

namespace cachesearch {

// Shared with the other programs' file naming.
using korvane::CleanFileName;
using korvane::FitFileName;
using korvane::kMaxFileNameBytes;

// path with " (n)" before the extension of its last component, fitted as FitFileName.
std::string NumberedPath(std::string_view path, int n);

// The extension of a file name with its dot ("" when none): after the last "." of the last
// path component.
std::string FileExtension(std::string_view name);

// A list for CopyFileList.
struct CopyPlan {
  std::vector<std::string> sources, targets;
  std::int64_t total = 0;
};

// What the save dialog shows for one file.
struct SaveProposal {
  std::string fileName;  // proposed name
  std::string filter;    // "FLV Files|*.flv", or "*.*|*.*"
  std::string ext;       // ".flv", or "" when the link has no kind
};

// Korvane, one file found: the first row of that size names it; none when no row has the size.
std::optional<SaveProposal> KorvaneOneFile(const std::string& size, const std::vector<SaveRow>& rows);
// The chosen name gets ext unless its extension, lower-cased, already equals ext.
std::string KorvaneChosenName(const std::string& chosen, const std::string& ext);
// Korvane, several files found: one copy per row of each found file's size, into folder.
CopyPlan KorvaneSeveralFiles(const std::vector<std::string>& found, const std::vector<SaveRow>& rows,
                             const std::string& folder);

// Vantrel, one row: the dialog filter for its type ("" keeps the dialog's filter as it was).
std::string VantrelFilter(const std::string& type);
// The chosen name gets "." + type unless its extension already is the type (any case).
std::string VantrelChosenName(const std::string& chosen, const std::string& type);

// A listed cache file as Vantrel's copy reads it.
struct ListedFile {
  std::string path, type;
  std::int64_t size = 0;
};
// Vantrel, several rows: each file keeps its name, its extension replaced by the type.
CopyPlan VantrelSeveralFiles(const std::vector<ListedFile>& files, const std::string& folder);

}  // namespace cachesearch
