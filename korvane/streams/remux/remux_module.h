#pragma once
// The entry the remux module exports: video from one file and audio from another into one MP4,
// packets copied as they are. 1 when done; 0 with the reason in `error` (cut to its size).
#include <cstddef>

extern "C" int korvane_remux_audio_video(const char* videoFile, const char* audioFile, const char* target,
                                         char* error, std::size_t errorSize);

// The module's file name, looked up beside the program and then on the library path.
inline constexpr const char* RemuxModuleName = "libkorvane_remux.so";
inline constexpr const char* RemuxEntryName = "korvane_remux_audio_video";
using RemuxEntry = decltype(&korvane_remux_audio_video);
