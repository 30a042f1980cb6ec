/*
 * Carries a self-update from a loaded settings page to a started updater, keeping its progress in
 * the user store so that a later run can resume it. PageLoaded records the page's version, size
 * and address, may show the maker's message, and arms the update timer. UpdateTimerFired enforces
 * the gap stamped in "upross" and runs at most one UpdateStep per object. UpdateStep compares
 * "uver", "uverfsz", "uverbsz" and the file on disk to restart, resume or finish the download; a
 * finished archive then passes through Install, the signature fetch and InstallSigned to Ask. Host
 * callbacks come back through weak pointers to alive_, so they do nothing once the object is gone.
 */
#include "korvane/update/self_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "common/files.h"
#include "common/text.h"
#include "korvane/rules/shell_values.h"
#include "korvane/update/update_archive.h"
#include "korvane/update/update_signature.h"

namespace korvane::update {
namespace {

// Parses a whole signed decimal after trimming spaces and dropping one leading '+': " +42 " gives
// 42, while "", "4x" or a value beyond int64 (from_chars reports out of range) give nullopt.
std::optional<std::int64_t> Number(std::string_view text) {
  text = TrimmedSpaces(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// ASCII digits only, with no sign or space; an empty text fails. PageLoaded uses this so that "-1"
// or " 70004", which Number would accept, are refused.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Uses lstat, so a symbolic link counts as existing even when its target is missing.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Both paths append straight onto folder, so folder must end with "/".
std::string UpdateFiles::Updater() const { return folder + std::string(UpdaterFileName); }
std::string UpdateFiles::Companion() const { return folder + std::string(CompanionMember); }

SelfUpdate::SelfUpdate(UserStore& store, UpdateFiles files, std::string keyText, UpdateHost& host)
    : store_(store), files_(std::move(files)), keyText_(std::move(keyText)), host_(host) {}

std::optional<std::int64_t> SelfUpdate::StoredNumber(std::string_view name) const {
  return Number(ReadRegistryValue(store_, name));
}

void SelfUpdate::Stamp(std::int64_t stamp) { WriteRegistryValue(store_, "upross", std::to_string(stamp)); }

// Backdates "upross" by 30 seconds, past the 20-second gap, so the next loaded page can try again
// at once instead of being deferred.
void SelfUpdate::Fail(std::string_view why) {
  host_.StopUpdateTimer();
  Stamp(host_.Now() - FailureBackdateSeconds);
  outcome_ = UpdateOutcome::Failed;
  host_.Failed(why);
}

void SelfUpdate::PageLoaded(const SettingsPage& page) {
  ShowMakerMessage(page);
  // The page's values are kept before any check, so UpdateStep later works from the page that
  // armed the timer.
  version_ = page.version;
  size_ = page.archiveSize;
  address_ = page.archiveAddress;
  // A non-digit version or size, or no address, leaves the outcome and the timer untouched.
  if (!AllDigits(version_) || !AllDigits(size_) || address_.empty()) return;
  const auto announced = Number(version_), size = Number(size_);
  const auto running = StoredNumber("ver"), last = StoredNumber("upross");
  if (!announced || !size || !running || !last) return;
  total_ = *size;
  // Any other version, a lower one too, is the maker's current release.
  if (*announced == *running) return;
  const std::int64_t now = host_.Now();
  // The gap counts from the last stamp: with last = now - 20 the timer is armed; with last = now -
  // 5 the attempt is deferred, and the host is told 15 seconds remain (-5 + 20).
  if (*last <= now - AttemptGapSeconds) {
    outcome_ = UpdateOutcome::Waiting;
    host_.StartUpdateTimer(FirstAttemptDelayMs);
  } else {
    outcome_ = UpdateOutcome::Deferred;
    host_.Deferred(*last - now + AttemptGapSeconds);
  }
}

void SelfUpdate::ShowMakerMessage(const SettingsPage& page) {
  // Entry 1 picks the mode: a missing value or one of 0 or less shows nothing, 1 to 100 is a
  // percentage chance, and above 100 is a code shown at most once per day and once per code.
  const auto number = Number(page.Entry(1));
  if (!number || *number <= 0) return;
  // Entry 0 gives the box kind, or 0 when it is not a number.
  const UpdateBox box{rules::ExpandLineMarks(page.message), page.caption, Number(page.Entry(0)).value_or(0)};
  const std::string address(Trimmed(page.Entry(2)));
  auto open = [&] {
    // The page is outside input: only web addresses are opened.
    if (IsWebAddress(address)) host_.OpenAddress(address);
  };
  // The box shows when the drawn 1-99 is at most the number, so 50 shows on a draw of 50 but not
  // on 51, and 99 or 100 always shows.
  if (*number <= 100) {
    if (host_.DrawPercent() <= *number && host_.Ask(box, false)) open();
    return;
  }
  const std::string today = std::to_string(host_.Now() / 86400), code = std::to_string(*number);
  // Skipped when a message already showed on this day number, or when this code was accepted
  // before.
  if (today == ReadRegistryValue(store_, "MsgDate") || code == ReadRegistryValue(store_, "MsgCode")) return;
  if (host_.Ask(box, false)) {
    open();
    // The code is kept only on OK, so a refused code can return on a later day.
    WriteRegistryValue(store_, "MsgCode", code);
  }
  // The day is written whatever the answer, which limits these messages to one per day.
  WriteRegistryValue(store_, "MsgDate", today);
}

void SelfUpdate::UpdateTimerFired() {
  host_.StopUpdateTimer();
  const auto last = StoredNumber("upross");
  if (!last) return;
  const std::int64_t now = host_.Now();
  // A stamp inside the gap means wait; the deferral is reported only before this object's first
  // attempt, and the timer stays stopped.
  if (*last > now - AttemptGapSeconds) {
    if (!attempted_) {
      outcome_ = UpdateOutcome::Deferred;
      host_.Deferred(*last - now + AttemptGapSeconds);
    }
    return;
  }
  // Stamping now marks the attempt, so a check within the next 20 seconds defers; the timer is
  // re-armed at 10 seconds.
  Stamp(now);
  host_.StartUpdateTimer(AttemptRefreshMs);
  // Only the first firing that passes the gap runs UpdateStep; later firings never start a second
  // step.
  if (attempted_) return;
  attempted_ = true;
  UpdateStep();
}

void SelfUpdate::UpdateStep() {
  if (!IsWebAddress(address_)) return Fail("the archive's address is not http or https: " + address_);
  if (total_ > MaxUpdateBytes) return Fail("the announced archive is larger than 256 MiB");
  const auto announced = Number(version_);
  const auto stored = StoredNumber("uver");
  if (!announced || !stored) return Fail("a stored update value is not a number");
  // A stored version or expected size that differs from the page, or a missing archive, means the
  // partial file does not match this page, so the download starts over.
  if (*stored != *announced || ReadRegistryValue(store_, "uverfsz") != size_ || !Exists(files_.Archive()))
    return RestartDownload();
  const auto reached = StoredNumber("uverbsz"), expected = StoredNumber("uverfsz");
  if (!reached || !expected) return Fail("a stored update value is not a number");
  const std::int64_t onDisk = FileSizeOrDefault(files_.Archive(), -1);
  // "uverbsz" must match the bytes on disk and must not pass the expected size. With 1000 expected
  // and 400 both recorded and on disk, the download resumes at 400; with 500 on disk against 400
  // recorded, it starts over.
  if (*reached != onDisk || *reached > *expected) return RestartDownload();
  if (*reached < *expected) return Download(onDisk);
  Install();
}

void SelfUpdate::RestartDownload() {
  // unlink's result is ignored and Exists decides. A file that stays gives Failed without calling
  // Fail, so the timer and the stamp are left as they are.
  unlink(files_.Archive().c_str());
  if (Exists(files_.Archive())) {
    outcome_ = UpdateOutcome::Failed;
    host_.Failed("cannot delete " + files_.Archive());
    return;
  }
  // Clearing "uexe" makes Install unpack afresh instead of trusting an older updater; "uverbsz" is
  // left empty for the host to fill.
  WriteRegistryValue(store_, "uexe", "");
  WriteRegistryValue(store_, "uver", version_);
  WriteRegistryValue(store_, "uverfsz", size_);
  WriteRegistryValue(store_, "uverbsz", "");
  Download(FileSizeOrDefault(files_.Archive(), 0));
}

void SelfUpdate::Download(std::int64_t offset) {
  outcome_ = UpdateOutcome::Waiting;
  // Captured weakly, so the host's later callback is dropped if this SelfUpdate was destroyed in
  // the meantime.
  std::weak_ptr<int> alive = alive_;
  host_.StartDownload(files_.Archive(), address_, offset, total_, [this, alive](int result) {
    if (alive.lock()) DownloadEnded(result);
  });
}

// 255 is success: UpdateStep runs again and rereads the sizes, resuming a short archive or
// installing a complete one. Any other code fails.
void SelfUpdate::DownloadEnded(int result) {
  if (result == 255) return UpdateStep();
  Fail("the archive's download ended with result " + std::to_string(result));
}

void SelfUpdate::Install() {
  const auto recorded = StoredNumber("uexe");
  if (!recorded) return Fail("a stored update value is not a number");
  // "uexe" holds the updater size recorded after the last unpack; a matching updater together with
  // its companion skips the signature fetch and the unpacking.
  if (*recorded == FileSizeOrDefault(files_.Updater(), -1) && Exists(files_.Companion())) return Ask();
  unlink(files_.Updater().c_str());
  unlink(files_.Companion().c_str());
  // If either old file is still present after unlink, the install fails before anything is
  // fetched.
  if (Exists(files_.Updater()) || Exists(files_.Companion())) return Fail("cannot delete the old updater");
  outcome_ = UpdateOutcome::Waiting;
  std::weak_ptr<int> alive = alive_;
  host_.Fetch(address_ + ".sig", MaxSignatureBytes, [this, alive](std::optional<std::string> signature) {
    if (alive.lock()) InstallSigned(signature);
  });
}

void SelfUpdate::InstallSigned(const std::optional<std::string>& signatureFile) {
  const auto key = ParsePublicKey(keyText_);
  // A failed fetch, an unparsable key and an unparsable signature all end in the same refusal as a
  // signature that does not verify.
  const auto signature = signatureFile ? ParseSignature(*signatureFile) : std::nullopt;
  const bool ok = key && signature && VerifyFileSignature(files_.Archive(), *signature, *key);
  host_.Verified(ok);
  if (!ok) {
    // Unsigned code never runs; the next try after the wait downloads afresh.
    unlink(files_.Archive().c_str());
    // Stamped 28800 seconds (8 hours) ahead, so the gap check defers every attempt until then.
    Stamp(host_.Now() + RefusalWaitSeconds);
    host_.StopUpdateTimer();
    outcome_ = UpdateOutcome::Failed;
    host_.Failed("the update archive's signature does not verify");
    return;
  }
  // UnpackUpdate returns how many files it wrote; any count other than 2 fails.
  const int unpacked = UnpackUpdate(files_.Archive(), files_.folder);
  host_.Unpacked(unpacked);
  if (unpacked != 2) return Fail("the update archive does not hold the updater and its companion file");
  // The updater's size is recorded so that a later run can go straight to the question (see
  // Install).
  WriteRegistryValue(store_, "uexe", std::to_string(FileSizeOrDefault(files_.Updater(), 0)));
  Ask();
}

void SelfUpdate::Ask() {
  const UpdateBox box{rules::ExpandLineMarks(UpdateQuestion), std::string(UpdateQuestionCaption), 0};
  if (!host_.Ask(box, true)) {
    // A refusal waits 8 hours, like a bad signature; the archive and the updater stay on disk for
    // the next question.
    Stamp(host_.Now() + RefusalWaitSeconds);
    host_.StopUpdateTimer();
    outcome_ = UpdateOutcome::Refused;
    return;
  }
  // Written before StartUpdater, so it is stored even when the updater fails to start.
  WriteRegistryValue(store_, "tmpurl", host_.CurrentPageAddress());
  if (!host_.StartUpdater(files_.Updater())) return Fail("the updater did not start");
  // On success the stamp is backdated as in Fail, so the next run is not held by the gap; then the
  // program closes.
  Stamp(host_.Now() - FailureBackdateSeconds);
  outcome_ = UpdateOutcome::Started;
  host_.CloseProgram();
}

// CR LF counts as one break, so "a", CR, LF, "b" becomes a, backslash, n, b; a lone CR or LF also
// becomes backslash-n. Backslashes are doubled so that they cannot be mistaken for an escape.
std::string EscapedLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korvane::update
