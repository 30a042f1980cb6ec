#pragma once
// The self-update's decisions: the maker's message, whether and when to try, restarting or
// resuming the archive's download, verifying, unpacking and starting the updater. Progress is
// kept in the user store, so an update survives restarts. Everything here runs on the UI
// thread; the host runs the download and the fetches elsewhere and calls back there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/user_store.h"
#include "korvane/update/settings_page.h"

namespace korvane::update {

inline constexpr std::int64_t AttemptGapSeconds = 20;
inline constexpr std::int64_t RefusalWaitSeconds = 28800;
inline constexpr std::int64_t FailureBackdateSeconds = 30;
inline constexpr int FirstAttemptDelayMs = 1000;
inline constexpr int AttemptRefreshMs = 10000;
inline constexpr std::size_t MaxSignatureBytes = 1024;

inline constexpr std::string_view UpdateQuestion =
    "Загружено обнвление Korvane___Хотите устанвить его прямо сейчас___";
inline constexpr std::string_view UpdateQuestionCaption = "Информация";

// The files of an update, in the program folder (with a trailing "/").
struct UpdateFiles {
  std::string folder;
  std::string Archive() const { return folder + "update.zip"; }
  std::string Updater() const;
  std::string Companion() const;
};

// A message box with OK and Cancel: the text with its line marks expanded.
struct UpdateBox {
  std::string text, caption;
  std::int64_t kind = 0;  // 0 information, 1 warning, 2 error
};

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual std::int64_t Now() = 0;  // SecondsStamp of the present moment
  virtual int DrawPercent() = 0;   // uniformly 1 to 99
  // True for OK. updateQuestion: the install question rather than the maker's message.
  virtual bool Ask(const UpdateBox& box, bool updateQuestion) = 0;
  virtual void OpenAddress(const std::string& address) = 0;
  virtual void StartUpdateTimer(int intervalMs) = 0;
  virtual void StopUpdateTimer() = 0;
  // Downloads into file from offset towards total bytes, keeping "uverbsz" in the store;
  // done(result code of DownloadFile) runs later on the UI thread.
  virtual void StartDownload(const std::string& file, const std::string& address, std::int64_t offset,
                             std::int64_t total, std::function<void(int result)> done) = 0;
  // The body of the address (FetchText); done runs later on the UI thread.
  virtual void Fetch(const std::string& address, std::size_t maxBytes,
                     std::function<void(std::optional<std::string>)> done) = 0;
  virtual bool StartUpdater(const std::string& path) = 0;
  virtual std::string CurrentPageAddress() = 0;
  virtual void CloseProgram() = 0;

  // What the attempt did, for those who report it.
  virtual void Deferred(std::int64_t /*seconds*/) {}
  virtual void Verified(bool /*ok*/) {}
  virtual void Unpacked(int /*files*/) {}
  virtual void Failed(std::string_view /*why*/) {}
};

enum class UpdateOutcome { None, Deferred, Waiting, Refused, Started, Failed };

class SelfUpdate {
 public:
  // keyText: the public key's text from the settings (rules::UpdateKey).
  SelfUpdate(UserStore& store, UpdateFiles files, std::string keyText, UpdateHost& host);
  SelfUpdate(const SelfUpdate&) = delete;
  SelfUpdate& operator=(const SelfUpdate&) = delete;

  // A loaded settings page: shows the maker's message, then arms the update timer when the
  // announced version differs and the last attempt is old enough.
  void PageLoaded(const SettingsPage& page);
  void UpdateTimerFired();

  UpdateOutcome Outcome() const { return outcome_; }
  bool Attempted() const { return attempted_; }

 private:
  void ShowMakerMessage(const SettingsPage& page);
  void UpdateStep();
  void RestartDownload();
  void Download(std::int64_t offset);
  void DownloadEnded(int result);
  void Install();
  void InstallSigned(const std::optional<std::string>& signature);
  void Ask();
  void Fail(std::string_view why);
  void Stamp(std::int64_t stamp);
  std::optional<std::int64_t> StoredNumber(std::string_view name) const;

  UserStore& store_;
  UpdateFiles files_;
  std::string keyText_;
  UpdateHost& host_;
  std::string version_, size_, address_;  // of the loaded page
  std::int64_t total_ = 0;
  bool attempted_ = false;
  UpdateOutcome outcome_ = UpdateOutcome::None;
  // Callbacks that arrive after this object is gone do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The message line for printing: line breaks as "\n", TAB as "\t", "\" as "\\".
std::string EscapedLine(std::string_view text);

}  // namespace korvane::update
