#pragma once
// The addresses a start of Korvane opens, each in a window of its own, as a browser started
// from a desktop entry or a terminal does: the handed-over address ("data.dat") first, then
// each address or file named on the command line.
#include <QStringList>
#include <string>
#include <vector>

namespace korvane::shell {

class SingleInstance;

// arguments: the command line without the program; options ("-x", "--x") are the toolkit's
// and the engine's, not addresses. A file is found relative to currentFolder. Nothing to open
// gives one empty address: a window on the home page.
std::vector<std::string> StartAddresses(const std::string& handedOver, const QStringList& arguments,
                                        const QString& currentFolder);

// Hands every address to the running process; true when it took the first (the running
// process owns the start from then on).
bool HandOverEach(SingleInstance& instance, const std::vector<std::string>& addresses);

}  // namespace korvane::shell
