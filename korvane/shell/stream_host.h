#pragma once
// A main window's streams: manifests its page's player fetches are read off the UI thread and
// listed by their variants; a click on a variant saves it inside Korvane.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "korvane/shell/profile_cookies.h"
#include "korvane/streams/stream_detection.h"
#include "korvane/streams/stream_fetch.h"
#include "korvane/transfer/prober.h"

class QWebEngineProfile;

namespace korvane::shell {

class MainWindow;
class Shell;

// Hands probe results on, and a probe that found a manifest to the window's streams.
class StreamProbeTarget : public ProbeTarget {
 public:
  StreamProbeTarget(ProbeTarget& inner, std::function<void(const std::string&)> stream)
      : inner_(inner), stream_(std::move(stream)) {}
  void ApplyProbeResult(std::size_t position, const std::string& finalAddress, const std::string& size,
                        const std::string& kind) override;
  void RememberProbeResults(std::vector<std::string> cacheLines) override {
    inner_.RememberProbeResults(std::move(cacheLines));
  }
  void RedrawPane() override { inner_.RedrawPane(); }

 private:
  ProbeTarget& inner_;
  std::function<void(const std::string&)> stream_;
};

class StreamHost : public QObject {
  Q_OBJECT
 public:
  StreamHost(MainWindow& window, Shell& shell);
  // Stops the saves and waits for every worker.
  ~StreamHost() override;

  // A request or answer that names a stream: read and listed once for the page.
  void Offer(const std::string& address);
  // A segment of a listed stream: never listed on its own.
  bool IsSegment(const std::string& address) const { return streams_.IsSegment(address); }
  // A click on a list entry: true when it is a stream's variant, which is then saved here
  // (a live one is not).
  bool Save(const std::string& address);

 signals:
  // One save's life, on the UI thread (its row in the downloads window follows the same).
  void SaveStarted(int id, const QString& path, const QString& title);
  void SaveProgressed(int id, qint64 segmentsDone, qint64 segmentsTotal, qint64 bytes);
  void SaveEnded(int id, bool saved, const QString& path, const QString& message);
  // A stream was read: its variants are being listed (count 0 when it failed or added none).
  void StreamRead(const QString& address, int variants, const QString& error);

 private:
  streams::FetchContext Context(const std::string& pageAddress) const;
  void Listed(const std::string& address, const std::string& page, std::vector<streams::Variant> variants);
  void Run(std::function<void()> work);
  void Reap(int worker);

  MainWindow& window_;
  Shell& shell_;
  ProfileCookieJar* cookies_;
  streams::WindowStreams streams_;
  // Each running save's stop, which its row's cancel and the window's end set.
  std::map<int, std::shared_ptr<std::atomic<bool>>> stops_;
  std::map<int, std::thread> workers_;
  int nextWorker_ = 0;
  int nextSave_ = 0;
};

}  // namespace korvane::shell
