#pragma once
// What every command that stands for a start of Korvane does first, as the window's start does.
namespace korvane::cli {

// Writes "ver" = the program's version to the current user's store ($XDG_CONFIG_HOME).
void RecordProgramStart();

}  // namespace korvane::cli
