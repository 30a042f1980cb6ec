#pragma once
// The one walk over a cache folder tree that the search by size, the clear and the scan share.
// It runs on the UI thread: between entries it lets the window process its messages and stops
// once the operation's running flag has been cleared.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cachesearch {

struct WalkControl {
  const std::atomic<bool>* running = nullptr;  // the operation's flag; null = never stops
  std::function<void()> pump;                  // processes pending messages; may be empty
  bool checkOnEnter = false;                   // also check once on entering each folder (scan)

  // Pumps messages, then tells whether the operation may go on.
  bool Continue() const {
    if (pump) pump();
    return running == nullptr || running->load();
  }
};

// A file as the folder listing gives it.
struct ListingEntry {
  std::string name;  // without folder
  std::int64_t fileSize = 0;
  std::chrono::system_clock::time_point lastWrite;
};

using FileVisitor = std::function<void(const std::string& path, const ListingEntry& entry)>;

// Walks folder depth first: each subfolder is walked as it is met, before the next entry of its
// parent. Symbolic links to folders are not followed (they could loop). A folder that cannot be
// listed yields nothing. Returns false when the walk was stopped by the running flag.
bool WalkFolder(const std::string& folder, const WalkControl& control, const FileVisitor& visit);

class SourceFile;

// A regular file of the walk, already open for reading (links to files followed).
using OpenFileVisitor =
    std::function<void(const std::string& path, const ListingEntry& entry, const SourceFile& file)>;

// The walk of WalkFolder, in the same order and under the same rules, opening each regular file
// once relative to its folder and taking its size and time from that open file: no path is
// looked up twice and no file stated twice. Files that cannot be opened are skipped.
bool WalkOpeningFiles(const std::string& folder, const WalkControl& control, const OpenFileVisitor& visit);

// "folder" + "/" + name, with no second separator when folder already ends with one.
std::string JoinPath(const std::string& folder, const std::string& name);

// Deletes every file of the tree while the clear flag stays set. Every symbolic link inside is
// removed as a link: never entered, its target untouched. Files that cannot be deleted stay (and
// go to kept when given); folders are never removed, so the tree keeps its shape. Returns the
// number deleted, or -1 for a folder that is empty or relative (a clear of the working folder
// by mistake would destroy unrelated files).
std::int64_t ClearCacheFolder(const std::string& folder, const WalkControl& control,
                              std::vector<std::string>* kept = nullptr);

// Deletes one listed file (a link as a link). True once it is gone, also when it was gone
// already; false when it stays.
bool DeleteListedFile(const std::string& path);

}  // namespace cachesearch
