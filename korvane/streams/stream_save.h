#pragma once
// Saving one variant as one file: segments fetched in order (at most 4 in flight, each tried
// up to 4 times), AES-128 decrypted, joined without transcoding; separate audio and video are
// remuxed into one MP4. The file appears under its name only when complete.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "common/result.h"
#include "korvane/streams/manifest.h"
#include "korvane/streams/stream_fetch.h"

namespace korvane::streams {

inline constexpr const char* ProtectedStreamMessage = "Поток защищён, сохранить нельзя";
inline constexpr int MaxSegmentsInFlight = 4;
inline constexpr int SegmentRetries = 3;

struct SaveProgress {
  std::size_t segmentsDone = 0;
  std::size_t segmentsTotal = 0;
  std::int64_t bytes = 0;  // written so far
};
// Called on the saving thread after every segment; the window side posts it to its own thread.
using SaveProgressCallback = std::function<void(const SaveProgress&)>;

// "ts" for MPEG-TS joined as it is, "mp4" for fragmented MP4 and for remuxed audio + video.
std::string SavedExtension(const Variant& variant);

// Writes `target` (refusing one that exists) through a temporary name beside it; the bytes
// written, or why not. `stop`, when given and set, ends the work with nothing left behind
// (the failure says "stopped").
Result<std::int64_t> SaveVariant(const Variant& variant, const std::string& target, const FetchContext& context,
                                 const SaveProgressCallback& progress = {},
                                 const std::atomic<bool>* stop = nullptr);

// AES-128-CBC with PKCS#7 padding; nothing when the data or its padding is malformed.
std::optional<std::string> DecryptAes128(std::string_view data, const std::array<unsigned char, 16>& key,
                                         const std::array<unsigned char, 16>& iv);

// Video from one file and audio from another into one MP4, packets copied as they are.
Result<void> RemuxAudioVideo(const std::string& videoFile, const std::string& audioFile,
                             const std::string& target);

}  // namespace korvane::streams
