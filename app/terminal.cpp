// Line input on file descriptor 0, read byte by byte so that nothing beyond the answer is
// taken from a pipe, and so that Ctrl-C (no SA_RESTART) ends the wait.
#include "app/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/progress.h"
#include "app/text_escape.h"

namespace app {
namespace {

volatile sig_atomic_t interrupted = 0;
timespec first{};

void OnInterrupt(int signal) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (interrupted) {
    long apart = (now.tv_sec - first.tv_sec) * 1000 + (now.tv_nsec - first.tv_nsec) / 1000000;
    if (apart >= 100) _exit(128 + signal);  // a second Ctrl-C does not wait for the run
    return;
  }
  first = now;
  interrupted = 1;
}

}  // namespace

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::optional<std::string> Ask(const std::string& prompt) {
  ClearProgress();
  RestartProgressClock();
  std::fprintf(stderr, "%s", Printable(prompt).c_str());
  std::fflush(stderr);
  std::string line;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      if (c == '\n') return line;
      if (c != '\r') line += c;
      continue;
    }
    if (n < 0 && errno == EINTR && !interrupted) continue;
    std::fprintf(stderr, "\n");
    if (n == 0 && !line.empty()) return line;
    return std::nullopt;
  }
}

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

}  // namespace app
