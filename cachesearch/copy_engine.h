#pragma once
// Copies cache files out, one list of sources to one list of targets, in 512 KiB blocks on the
// UI thread. What is copied is each source's body (see entry_body.h), so a saved cache entry is
// the file the server sent.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "cachesearch/cache_walk.h"

namespace cachesearch {

inline constexpr std::int64_t kCopyBlock = 524288;

// Which name the progress shows: Korvane shows the target's, Vantrel the source's.
enum class CopyNaming { Target, Source };

struct CopyResult {
  enum Status { Done, Cancelled, Failed } status = Done;
  std::size_t filesCopied = 0;       // completely copied files
  std::string error;                 // why the list ended, when Failed
  std::string openTarget;            // the target being written when the list ended early, if any
  std::vector<std::string> written;  // the target each source went to (or was going to), in order
};

// The in-kernel copies a block tries before plain read and write. A call that fails with EXDEV,
// EINVAL, ENOSYS or EOPNOTSUPP, or copies nothing before the body's end, hands the rest of that
// file to the next way; tests replace them to force each fallback.
struct KernelCopyCalls {
  std::function<ssize_t(int in, off_t* inOffset, int out, std::size_t n)> copyFileRange;
  std::function<ssize_t(int out, int in, off_t* inOffset, std::size_t n)> sendFile;
  static KernelCopyCalls System();
};

// Called when the percentage or the current name changes.
using CopyProgressFn = std::function<void(int percent, const std::string& name)>;

// The i-th target receives the i-th source's body; total is the sum of the sources' sizes (for
// the percentage). control.running is the copy flag, checked before each full block. A target
// is created or truncated, unless this list already wrote it: then it becomes "name (2).ext",
// "name (3).ext"..., so one list never overwrites its own copies. A target that is the source
// itself is never opened: the list fails.  when the list is cancelled or fails, the partly written target
// stays on disk (the caller may remove it). Any error ends the whole list.
CopyResult CopyFileList(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                        std::int64_t total, const WalkControl& control, CopyNaming naming,
                        const CopyProgressFn& progress,
                        const KernelCopyCalls& calls = KernelCopyCalls::System());

// The same over texts of CR LF separated lines (trimmed first, as the window hands them over).
CopyResult CopyFileList(const std::string& sources, const std::string& targets, std::int64_t total,
                        const WalkControl& control, CopyNaming naming, const CopyProgressFn& progress);

// Lines of a text after trimming it (line ends CR LF, LF or CR).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace cachesearch
