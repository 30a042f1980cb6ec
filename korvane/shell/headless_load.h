#pragma once
// The page analysis of the window, run headless on the real engine (offscreen) with a
// temporary profile and state folder: load one address, let the page's events, timers and
// secondary documents run until nothing is pending, and print the link list.
#include <string>

namespace korvane::shell {

struct PageLoadOptions {
  std::string paneFile;  // when set, the links pane's page is written there
};

// Exit codes as korvane-cli's: 0 done, 1 the timeout came before the page settled (what was
// found so far is printed), 3 the page could not be loaded.
int RunHeadlessPageLoad(const std::string& address, int timeoutSeconds, const PageLoadOptions& options);

// korvane-cli page --load ADDRESS [--timeout SECONDS] [--pane FILE]; argv[0] is "page". Runs
// as korvane-page-load, which korvane-cli starts in its place for that command.
int RunHeadlessPageCommand(int argc, char** argv);

}  // namespace korvane::shell
