#pragma once
// The file work of traffic capture: names for copies, bringing a copy up to its source's body,
// and moves that never replace a file.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::capture {

// Longest file name (one path component) the file systems here take, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;

// The file name a copy gets after a listed link: text, and for kind "mp3" " - " info (when not
// empty) and ".mp3", otherwise "." kind when kind is made of letters and digits only. Characters
// no file name may hold are dropped and the text is cut (at a character boundary, before the
// extension) to fit kMaxNameBytes, so the result is always one name inside its folder.
std::string LinkFileName(std::string_view text, std::string_view info, std::string_view kind);

// A path that does not exist yet: base (a path, its own extension dropped when it equals ext)
// + ext, else with " (N)" before ext for the smallest N from 2 (an " (N)" already ending base is
// replaced). The title is cut, never " (N)" or ext, to keep the name within kMaxNameBytes.
std::string UniqueFileName(std::string_view base, std::string_view ext);

// The file name part of a path (after the last "/").
std::string_view NamePart(std::string_view path);

bool PathExists(const std::string& path);  // also a dangling link
std::int64_t FileSize(const std::string& path, std::int64_t fallback);


// True when both files exist and hold the same bytes.
bool SameContent(const std::string& a, const std::string& b);

// The source's body (a plain file is its own body) at this moment: its size, or -1.
std::int64_t BodySize(const std::string& source);

// How the copy stands against the source's body.
enum class CopyState {
  Missing,    // no copy yet
  Prefix,     // the copy is the body's beginning (possibly all of it)
  Overhang,   // the copy is the whole body and a short tail beyond it (end records taken for body)
  Different,  // anything else: another file's copy, or the body started over
};
CopyState CompareCopy(const std::string& source, const std::string& copy);

// Brings copy up to the length of source's body by appending the body's missing tail, in blocks
// of 512 KiB; creates copy when missing. True when exactly the missing bytes were appended
// (also when none were); false when the copy is longer than the body, a read comes short, or
// anything fails. bytes receives what was appended.
bool AppendNewBytes(const std::string& source, const std::string& copy, std::int64_t& bytes);

// Compares the whole copy with the body and, from the first block that differs, copies the body
// again. An entry being written can be longer than what was written into it yet, so a copy made
// meanwhile holds zeros where media bytes come later; checking only the head misses them. True
// when the copy then equals the body's beginning; bytes receives what was copied again.
bool MendCopy(const std::string& source, const std::string& copy, std::int64_t& bytes);

// Cuts a copy back to its body's length (after CompareCopy said Overhang).
bool CutToBody(const std::string& source, const std::string& copy);

}  // namespace korvane::capture
