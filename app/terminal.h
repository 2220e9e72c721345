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

// Set by Ctrl-C (SIGINT); the run is cancelled at its next event.
void CatchInterrupt();
bool Interrupted();

}  // namespace app
