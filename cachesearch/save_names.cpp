#include "cachesearch/save_names.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "cachesearch/cache_walk.h"
#include "common/text.h"

namespace cachesearch {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string LinkExt(const std::string& kind) {
  return kind.empty() || kind == "-" ? std::string() : "." + kind;
}

std::string LinkFileName(const SaveRow& row) {
  return CleanFileName(row.info.empty() ? row.title : row.title + " - " + row.info);
}

std::int64_t SizeValue(const std::string& text) {
  std::int64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

}  // namespace

std::string CleanFileName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*/:<>?\\|", c) != nullptr) continue;
    out.push_back(c);
  }
  return out;
}

std::string FileExtension(std::string_view name) {
  std::size_t dot = name.find_last_of("./");
  if (dot == std::string_view::npos || name[dot] != '.') return {};
  return std::string(name.substr(dot));
}

std::optional<SaveProposal> KorvaneOneFile(const std::string& size, const std::vector<SaveRow>& rows) {
  for (const SaveRow& row : rows) {
    if (row.size != size) continue;
    SaveProposal p;
    p.ext = LinkExt(row.kind);
    p.filter = p.ext.empty() ? "*.*|*.*" : Upper(row.kind) + " Files|*" + p.ext;
    p.fileName = LinkFileName(row);
    return p;
  }
  return std::nullopt;
}

std::string KorvaneChosenName(const std::string& chosen, const std::string& ext) {
  return korvane::AsciiLowerCase(FileExtension(chosen)) == ext ? chosen : chosen + ext;
}

CopyPlan KorvaneSeveralFiles(const std::vector<std::string>& found, const std::vector<SaveRow>& rows,
                             const std::string& folder) {
  CopyPlan plan;
  for (const std::string& entry : found) {
    const FoundFile f = SplitFound(entry);
    for (const SaveRow& row : rows) {
      if (row.size != f.size) continue;
      plan.sources.push_back(f.path);
      plan.targets.push_back(JoinPath(folder, LinkFileName(row) + LinkExt(row.kind)));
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
  if (!ext.empty()) ext.erase(0, 1);
  return korvane::AsciiLowerCase(ext) == type ? chosen : chosen + "." + type;
}

CopyPlan VantrelSeveralFiles(const std::vector<ListedFile>& files, const std::string& folder) {
  CopyPlan plan;
  for (const ListedFile& f : files) {
    std::size_t slash = f.path.find_last_of('/');
    std::string name = slash == std::string::npos ? f.path : f.path.substr(slash + 1);
    if (!f.type.empty()) {
      const std::string ext = FileExtension(name);
      if (korvane::AsciiLowerCase(ext) != "." + f.type)
        name = name.substr(0, name.size() - ext.size()) + "." + f.type;
    }
    plan.sources.push_back(f.path);
    plan.targets.push_back(JoinPath(folder, name));
    plan.total += f.size;
  }
  return plan;
}

}  // namespace cachesearch
