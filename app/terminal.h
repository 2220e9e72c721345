// terminal.h: asking the person at the terminal. Questions go to standard error; answers
// are lines read from standard input. End of input, or Ctrl-C while waiting, reads as no
// answer at all (nullopt), which every caller takes as "cancel".
#pragma once

#include <optional>
#include <string>

namespace app {

bool StdinIsTerminal();
bool StderrIsTerminal();

// Writes prompt (no newline) to standard error and reads one line, without its newline.
std::optional<std::string> Ask(const std::string& prompt);

// Set by Ctrl-C (SIGINT), and by SIGTERM or SIGHUP; the run is cancelled at its next event,
// so that it cleans up. A second signal ends the program at once, unless it comes within
// a tenth of a second of the first: `timeout` and process managers send one to the
// program and one to its process group.
void CatchInterrupt();
bool Interrupted();

}  // namespace app
