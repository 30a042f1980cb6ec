/*
 * Builds the names used when found cache files are saved: the single-file dialog's proposed name
 * and filter, the name finally chosen, and copy plans for several files. Korvane's names come from
 * the rows whose size text equals a file's size, joining title, info and an extension made from
 * the row's kind. Vantrel's names come from each file's own name, with its extension swapped for
 * the sniffed type. Names that gain an extension or a number are cut by FitFileName, which keeps
 * that suffix whole.
 */
#include "cachesearch/save_names.h"

#include <cctype>
#include <charconv>

#include "cachesearch/cache_walk.h"
#include "common/text.h"

namespace cachesearch {
namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is required for toupper with bytes above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only a kind of letters and digits makes an extension: "-", "" and anything with a dot, a
// slash or a space would not read back as one.
std::string LinkExt(const std::string& kind) {
  if (kind.empty()) return {};
  for (char c : kind)
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  return "." + kind;
}

std::string LinkStem(const SaveRow& row) {
  // In the tests, title "Clip: part 1" with info "Artist" becomes "Clip part 1 - Artist", the
  // colon removed by CleanFileName.
  std::string stem = CleanFileName(row.info.empty() ? row.title : row.title + " - " + row.info);
  // The pane shows a row with an empty title; a file needs a name.
  if (stem.empty() || stem == "." || stem == "..") stem = "Unknown";
  return stem;
}

std::string LinkFileName(const SaveRow& row) { return FitFileName(LinkStem(row), LinkExt(row.kind)); }

// path with ext appended to its last component, fitted as FitFileName.
std::string WithExtension(const std::string& path, const std::string& ext) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Only the last component is fitted, so the folder part is never cut.
  return path.substr(0, start) + FitFileName(std::string_view(path).substr(start), ext);
}

std::int64_t SizeValue(const std::string& text) {
  std::int64_t v = 0;
  // On a parse failure v stays 0, so an unreadable size adds nothing to a plan's total.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

}  // namespace

// E.g. "/out/clip.flv" with 2: folder "/out/", ext ".flv", stem "clip", giving "/out/clip
// (2).flv"; a cut shortens the stem, not the number or extension.
std::string NumberedPath(std::string_view path, int n) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view name = path.substr(folder.size());
  const std::string ext = FileExtension(name);
  const std::string_view stem = name.substr(0, name.size() - ext.size());
  const std::string number = " (" + std::to_string(n) + ")";
  return std::string(folder) + FitFileName(stem, number + ext);
}

std::string FileExtension(std::string_view name) {
  // Searching for '/' too confines the search to the last component: in "/x.d/clip" the last hit
  // is '/', so there is no extension.
  std::size_t dot = name.find_last_of("./");
  if (dot == std::string_view::npos || name[dot] != '.') return {};
  return std::string(name.substr(dot));
}

std::optional<SaveProposal> KorvaneOneFile(const std::string& size, const std::vector<SaveRow>& rows) {
  for (const SaveRow& row : rows) {
    // Sizes are compared as text; the first matching row wins and later rows of that size are
    // ignored.
    if (row.size != size) continue;
    SaveProposal p;
    p.ext = LinkExt(row.kind);
    p.filter = p.ext.empty() ? "*.*|*.*" : Upper(row.kind) + " Files|*" + p.ext;
    // Fitting with the ext and then dropping it leaves the stem short enough for the ext the
    // dialog adds later.
    const std::string fitted = FitFileName(LinkStem(row), p.ext);  // room for the ext added later
    p.fileName = fitted.substr(0, fitted.size() - p.ext.size());
    return p;
  }
  return std::nullopt;
}

std::string KorvaneChosenName(const std::string& chosen, const std::string& ext) {
  // Only the chosen extension is lower-cased. An empty ext matches a name without an extension,
  // and that name is returned unchanged.
  return korvane::AsciiLowerCase(FileExtension(chosen)) == ext ? chosen : WithExtension(chosen, ext);
}

CopyPlan KorvaneSeveralFiles(const std::vector<std::string>& found, const std::vector<SaveRow>& rows,
                             const std::string& folder) {
  CopyPlan plan;
  for (const std::string& entry : found) {
    const FoundFile f = SplitFound(entry);
    for (const SaveRow& row : rows) {
      // Every row of the file's size adds a copy, so one source can appear several times, each
      // with its own row's name and its size counted again; nothing here keeps two targets apart.
      if (row.size != f.size) continue;
      plan.sources.push_back(f.path);
      plan.targets.push_back(JoinPath(folder, LinkFileName(row)));
      plan.total += SizeValue(f.size);
    }
  }
  return plan;
}

std::string VantrelFilter(const std::string& type) {
  return type.empty() ? std::string() : Upper(type) + " Files|*." + type;
}

std::string VantrelChosenName(const std::string& chosen, const std::string& type) {
  if (type.empty()) return chosen;
  std::string ext = FileExtension(chosen);
  // The dot is dropped because type is held without one.
  if (!ext.empty()) ext.erase(0, 1);
  return korvane::AsciiLowerCase(ext) == type ? chosen : WithExtension(chosen, "." + type);
}

CopyPlan VantrelSeveralFiles(const std::vector<ListedFile>& files, const std::string& folder) {
  CopyPlan plan;
  for (const ListedFile& f : files) {
    std::size_t slash = f.path.find_last_of('/');
    std::string name = slash == std::string::npos ? f.path : f.path.substr(slash + 1);
    if (!f.type.empty()) {
      const std::string ext = FileExtension(name);
      // A different extension is replaced, not appended: "clip.dat" of type flv becomes
      // "clip.flv"; a matching one in any case, such as "song.MP3", is kept.
      if (korvane::AsciiLowerCase(ext) != "." + f.type)
        name = FitFileName(std::string_view(name).substr(0, name.size() - ext.size()), "." + f.type);
    }
    plan.sources.push_back(f.path);
    plan.targets.push_back(JoinPath(folder, name));
    plan.total += f.size;
  }
  return plan;
}

}  // namespace cachesearch
