#pragma once
// The commands of korvane-cli, one row each: its name, what runs it and its usage text, which
// both --help and the commands' own usage errors print.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace korvane::cli {

struct Command {
  std::string_view name;
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
  std::string_view usage;
};

std::span<const Command> Commands();

// "usage: korvane-cli " and the command's row; empty for a name no row has.
std::string UsageOf(std::string_view command);

// Every command's usage, one line each.
void PrintUsage(std::FILE* out);

}  // namespace korvane::cli
