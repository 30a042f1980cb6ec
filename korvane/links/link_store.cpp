/*
 * Keeps a page's links as one flat sequence of text lines, LinkFieldCount lines per record in
 * LinkField order. Beside the lines it keeps a count of how often each distinct line occurs. Every
 * change to lines_ goes through Index/Unindex or Reindex, so HasLine is one lookup, and
 * StandsAsLines searches the CRLF-joined Text only when the piece itself spans lines. TextDigest
 * hashes those same CRLF-joined bytes with OpenSSL's SHA-256, so a store can be compared with a
 * saved StoreDigest. TabSeparatedRecords and UniqueTitle are readers built on Field and
 * StandsAsLines.
 */
#include "korvane/links/link_store.h"

#include <openssl/evp.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace korvane {

namespace {

// Maps a field number to the member that holds it. Any number past the first seven fields yields
// Kind.
std::string& FieldOf(MediaLink& link, int f) {
  switch (static_cast<LinkField>(f)) {
    case LinkField::Title:
      return link.Title;
    case LinkField::Info:
      return link.Info;
    case LinkField::Address:
      return link.Address;
    case LinkField::Duration:
      return link.Duration;
    case LinkField::Size:
      return link.Size;
    case LinkField::PageAddress:
      return link.PageAddress;
    case LinkField::AltAddress:
      return link.AltAddress;
    default:
      return link.Kind;
  }
}

}  // namespace

LinkStore::LinkStore()
    : pool_(std::make_unique<std::pmr::unsynchronized_pool_resource>()), lineCounts_(pool_.get()) {}

LinkStore::~LinkStore() = default;

// The index is rebuilt in the store's own pool rather than copied or moved, so that no index
// holds blocks of another store's pool.
LinkStore::LinkStore(const LinkStore& other) : LinkStore() {
  lines_ = other.lines_;
  Reindex();
}

// Delegating first gives this store its own pool and empty index before the move assignment runs.
LinkStore::LinkStore(LinkStore&& other) : LinkStore() { *this = std::move(other); }

LinkStore& LinkStore::operator=(const LinkStore& other) {
  if (this != &other) {
    lines_ = other.lines_;
    Reindex();
  }
  return *this;
}

LinkStore& LinkStore::operator=(LinkStore&& other) {
  if (this != &other) {
    lines_ = std::move(other.lines_);
    // Clearing the source also empties its index, so it no longer counts lines it gave away.
    other.Clear();
    Reindex();
  }
  return *this;
}

const std::string& LinkStore::Field(std::size_t record, LinkField f) const {
  return lines_.at(FieldLine(record, f));
}

void LinkStore::SetField(std::size_t record, LinkField f, std::string value) {
  std::string& line = lines_.at(FieldLine(record, f));
  // An equal value returns early, leaving the counts untouched.
  if (line == value) return;
  // The old line is uncounted before it is overwritten and the new one is counted after, so the
  // counts follow the store. Example: setting "a" to "b" when "a" occurs twice leaves "a" at 1 and
  // adds 1 to "b".
  Unindex(line);
  line = std::move(value);
  Index(line);
}

MediaLink LinkStore::Record(std::size_t record) const {
  // The record must lie wholly within the store. With 17 lines, record 2 needs 24 lines and
  // throws, while record 1 needs 16 and succeeds.
  if ((record + 1) * LinkFieldCount > lines_.size()) throw std::out_of_range("LinkStore::Record");
  MediaLink link;
  for (int f = 0; f < LinkFieldCount; ++f)
    FieldOf(link, f) = lines_[FieldLine(record, static_cast<LinkField>(f))];
  return link;
}

void LinkStore::Append(MediaLink link) {
  for (int f = 0; f < LinkFieldCount; ++f) {
    lines_.push_back(std::move(FieldOf(link, f)));
    Index(lines_.back());
  }
}

void LinkStore::Prepend(MediaLink link) {
  // Fields are pushed to the front last to first, so they end up at the front in field order.
  for (int f = LinkFieldCount - 1; f >= 0; --f) {
    lines_.push_front(std::move(FieldOf(link, f)));
    Index(lines_.front());
  }
}

void LinkStore::RemoveRecord(std::size_t record) {
  std::size_t first = record * LinkFieldCount;
  if (first + LinkFieldCount > lines_.size()) throw std::out_of_range("LinkStore::RemoveRecord");
  // The lines are uncounted while they still exist. Erasing first would leave counts for lines the
  // store no longer holds.
  for (std::size_t i = first; i < first + LinkFieldCount; ++i) Unindex(lines_[i]);
  const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(first);
  lines_.erase(at, at + LinkFieldCount);
}

void LinkStore::Clear() {
  lines_.clear();
  // The index is emptied along with the lines, so HasLine is false for everything afterwards.
  lineCounts_.clear();
}

void LinkStore::AssignLines(std::vector<std::string> lines) {
  Clear();
  for (auto& line : lines) {
    lines_.push_back(std::move(line));
    // Each line is counted as it is stored, including the lines of a trailing partial record.
    Index(lines_.back());
  }
}

void LinkStore::Reindex() {
  lineCounts_.clear();
  for (const auto& line : lines_) Index(line);
}

bool LinkStore::HasLine(std::string_view line) const { return lineCounts_.find(line) != lineCounts_.end(); }

bool LinkStore::StandsAsLines(std::string_view piece) const {
  // A piece without CR or LF is a whole line exactly when the index knows it.
  if (piece.find_first_of("\r\n") == std::string_view::npos) return HasLine(piece);
  // A leading CRLF lets the first line match too, and Text ends every line with CRLF. Example: for
  // lines "a" and "b" the text is "\r\na\r\nb\r\n", where "a\r\nb" is found but "a\r\n" is not,
  // because its needle ends in two CRLFs.
  std::string text = "\r\n" + Text();
  std::string needle = "\r\n";
  needle.append(piece);
  needle += "\r\n";
  return text.find(needle) != std::string::npos;
}

std::string LinkStore::Text() const {
  std::size_t size = 0;
  // Each line plus its CRLF, so the append loop below never reallocates.
  for (const auto& line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// SHA-256 of no bytes.
StoreDigest::StoreDigest()
    : bytes_{0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
             0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55} {}

StoreDigest LinkStore::TextDigest() const {
  std::array<unsigned char, 32> digest{};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  // Hashes each line followed by CRLF, the same bytes Text() yields, without building the string.
  // A store with no lines feeds nothing, so its digest equals a default StoreDigest.
  for (auto it = lines_.begin(); ok && it != lines_.end(); ++it)
    ok = EVP_DigestUpdate(context.get(), it->data(), it->size()) == 1 &&
         EVP_DigestUpdate(context.get(), "\r\n", 2) == 1;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) != 1)
    throw std::bad_alloc();  // only a context that could not be made fails
  return StoreDigest(digest);
}

void LinkStore::Index(const std::string& line) {
  auto it = lineCounts_.find(std::string_view(line));
  // The first occurrence enters with count 0 and is raised to 1 below.
  if (it == lineCounts_.end()) it = lineCounts_.emplace(std::string_view(line), 0).first;
  ++it->second;
}

void LinkStore::Unindex(const std::string& line) {
  auto it = lineCounts_.find(std::string_view(line));
  // The entry goes when its count reaches zero, so HasLine turns false once the last copy is gone.
  // Uncounted lines are ignored.
  if (it != lineCounts_.end() && --it->second == 0) lineCounts_.erase(it);
}

std::string TabSeparatedRecords(const LinkStore& store) {
  std::string out;
  for (std::size_t r = 0; r < store.RecordCount(); ++r) {
    for (int f = 0; f < LinkFieldCount; ++f) {
      // Fields are joined by tabs in LinkField order, one record per output line.
      if (f) out += '\t';
      out += store.Field(r, static_cast<LinkField>(f));
    }
    out += '\n';
  }
  return out;
}

std::string UniqueTitle(std::string_view title, const LinkStore& pageLinks) {
  // A title that is not a whole line anywhere in the store is kept. The match is against every
  // field's lines, not titles alone.
  if (pageLinks.Empty() || !pageLinks.StandsAsLines(title)) return std::string(title);
  std::string candidate;
  // Tries " (2)", " (3)", … and takes the first that is not a whole line. Example: with "Song" and
  // "Song (2)" present, the result is "Song (3)".
  for (unsigned n = 2;; ++n) {
    candidate.assign(title);
    candidate += " (" + std::to_string(n) + ")";
    if (!pageLinks.StandsAsLines(candidate)) return candidate;
  }
}

}  // namespace korvane
