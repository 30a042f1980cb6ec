// The remuxer on libavformat, built as a module that the programs load when they first join
// audio and video: libavformat brings about a hundred libraries of codecs, which cost every
// start of korvane-cli some 50 ms while almost no command needs them.
#include "korvane/streams/remux/remux_module.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cstdint>
#include <memory>

#include <cstring>
#include <string>

namespace korvane::streams {
namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool Open(const std::string& file, Input& input, std::string& error) {
  AVFormatContext* c = nullptr;
  if (int rc = avformat_open_input(&c, file.c_str(), nullptr, nullptr); rc < 0) {
    error = "cannot read the saved segments: " + AvError(rc);
    return false;
  }
  input.reset(c);
  if (int rc = avformat_find_stream_info(c, nullptr); rc < 0) {
    error = "cannot read the saved segments: " + AvError(rc);
    return false;
  }
  return true;
}

// One input's chosen stream and its place in the output.
struct Source {
  Input input;
  int stream = -1;
  AVStream* out = nullptr;
  std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
  bool pending = false, ended = false;
  std::int64_t lastDts = AV_NOPTS_VALUE;

  // The next packet of the chosen stream into `packet`; false at the end.
  bool Next() {
    while (true) {
      av_packet_unref(packet.get());
      if (av_read_frame(input.get(), packet.get()) < 0) {
        ended = true;
        return false;
      }
      if (packet->stream_index == stream) return pending = true;
    }
  }
  // The packet's time in microseconds, for interleaving the two inputs.
  std::int64_t Time() const {
    const std::int64_t t = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (t == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(t, input->streams[stream]->time_base, AV_TIME_BASE_Q);
  }
};

bool Remux(const std::string& videoFile, const std::string& audioFile, const std::string& target,
           std::string& error) {
  av_log_set_level(AV_LOG_QUIET);
  Source sources[2];
  if (!Open(videoFile, sources[0].input, error) || !Open(audioFile, sources[1].input, error)) return false;
  sources[0].stream = av_find_best_stream(sources[0].input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  sources[1].stream = av_find_best_stream(sources[1].input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (sources[0].stream < 0 || sources[1].stream < 0) {
    error = "the saved segments hold no video or no audio";
    return false;
  }
  AVFormatContext* raw = nullptr;
  if (int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", target.c_str()); rc < 0 || !raw) {
    error = "cannot start the MP4: " + AvError(rc);
    return false;
  }
  Output output(raw);
  for (auto& s : sources) {
    if (!s.packet) {
      error = "out of memory";
      return false;
    }
    const AVStream* in = s.input->streams[s.stream];
    s.out = avformat_new_stream(raw, nullptr);
    if (!s.out || avcodec_parameters_copy(s.out->codecpar, in->codecpar) < 0) {
      error = "cannot start the MP4";
      return false;
    }
    // The input container's tag may mean nothing in MP4; the muxer picks its own.
    s.out->codecpar->codec_tag = 0;
    s.out->time_base = in->time_base;
  }
  if (int rc = avio_open(&raw->pb, target.c_str(), AVIO_FLAG_WRITE); rc < 0) {
    error = "cannot write " + target + ": " + AvError(rc);
    return false;
  }
  if (int rc = avformat_write_header(raw, nullptr); rc < 0) {
    error = "cannot write the MP4 header: " + AvError(rc);
    return false;
  }
  for (auto& s : sources) s.Next();
  // Both inputs start where the player's timeline put them (1.4 s for ffmpeg's TS); the file
  // starts at 0, with the two kept in step.
  std::int64_t startUs = INT64_MAX;
  for (auto& s : sources)
    if (s.pending) startUs = std::min(startUs, s.Time());
  if (startUs == INT64_MAX) startUs = 0;
  while (true) {
    Source* pick = nullptr;
    for (auto& s : sources)
      if (s.pending && (!pick || s.Time() < pick->Time())) pick = &s;
    if (!pick) break;
    AVPacket* p = pick->packet.get();
    const std::int64_t shift =
        av_rescale_q(startUs, AV_TIME_BASE_Q, pick->input->streams[pick->stream]->time_base);
    if (p->pts != AV_NOPTS_VALUE) p->pts -= shift;
    if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
    av_packet_rescale_ts(p, pick->input->streams[pick->stream]->time_base, pick->out->time_base);
    p->stream_index = pick->out->index;
    p->pos = -1;
    pick->pending = false;
    if (int rc = av_interleaved_write_frame(raw, p); rc < 0) {
      error = "cannot write the MP4: " + AvError(rc);
      return false;
    }
    pick->Next();
  }
  if (int rc = av_write_trailer(raw); rc < 0) {
    error = "cannot finish the MP4: " + AvError(rc);
    return false;
  }
  if (int rc = avio_closep(&raw->pb); rc < 0) {
    error = "cannot write " + target + ": " + AvError(rc);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace korvane::streams

extern "C" int korvane_remux_audio_video(const char* videoFile, const char* audioFile, const char* target,
                                         char* error, std::size_t errorSize) {
  std::string message;
  bool done = false;
  try {
    done = korvane::streams::Remux(videoFile, audioFile, target, message);
  } catch (const std::exception& e) {
    message = e.what();
  }
  if (!done && errorSize > 0) {
    const std::size_t n = std::min(message.size(), errorSize - 1);
    std::memcpy(error, message.data(), n);
    error[n] = '\0';
  }
  return done ? 1 : 0;
}
