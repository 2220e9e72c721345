// The progress line: speed from the first update of the run, time left from that speed.
#include "app/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/messages.h"
#include "app/text_escape.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// Draws one status line on standard error and redraws it in place, using state shared without a
// lock. The first ShowProgress after EnableProgress or RestartProgressClock records start and
// startBytes, the baseline for the average speed; later calls redraw at a limited pace.
// ClearProgress erases the line only if shown says there is one.
bool enabled = false;
bool shown = false;
Clock::time_point start;
Clock::time_point lastDraw;
uint64_t startBytes = 0;
bool started = false;

// Asked at each draw, so a resized window is followed.
size_t TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10) return size.ws_col;
  return 80;
}

}  // namespace

std::string Rate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1024.0 * 1024.0)
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024.0 * 1024.0));
  else
    std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024.0);
  return text;
}

std::string Duration(double seconds) {
  // Rounding comes before the split, so 59.6 seconds gives 1:00 and not 0:60.
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 the mark falls where 6 and 3 digits remain; i > 0 keeps it off the front of
    // 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += CurrentLanguage() == Language::German ? '.' : ',';
    out += digits[i];
  }
  return out;
}

void EnableProgress(bool on) {
  enabled = on;
  started = false;
}

bool ProgressEnabled() { return enabled; }

bool ProgressDue(uint64_t done, uint64_t total) {
  if (!enabled) return false;
  // The first update must get through, because it sets the baseline.
  if (!started) return true;
  return Clock::now() - lastDraw >= std::chrono::milliseconds(100) || done >= total;
}

void ShowProgress(const ProgressFigures& figures) {
  if (!enabled) return;
  Clock::time_point now = Clock::now();
  if (!started) {
    started = true;
    start = now;
    startBytes = figures.done;
  } else if (now - lastDraw < std::chrono::milliseconds(100) && figures.done < figures.total) {
    return;
  }
  lastDraw = now;
  double seconds = std::chrono::duration<double>(now - start).count();
  std::string line = Fill(Msg::ProgressLine, {std::to_string(figures.disk), Printable(figures.file),
                                              Grouped(figures.done), Grouped(figures.total)});
  // Progress beyond startBytes keeps rate above zero for the division below. From 200,000 to
  // 609,600 bytes in 4 seconds is 100.0 KB/s; 1,024,000 bytes still to go then give 0:10.
  if (seconds > 0.2 && figures.done > startBytes) {
    double rate = static_cast<double>(figures.done - startBytes) / seconds;
    line += "  " + Rate(rate);
    if (figures.total > figures.done)
      line += "  " + Fill(Msg::TimeLeft,
                          {Duration(static_cast<double>(figures.total - figures.done) / rate)});
  }
  // One column stays free so that the line does not wrap. The length is in bytes, so non-ASCII
  // text may be cut early.
  size_t width = TerminalWidth() - 1;
  if (line.size() > width) {
    // Cut at a character's first byte, not inside a UTF-8 sequence.
    while (width > 0 && (static_cast<unsigned char>(line[width]) & 0xC0) == 0x80) --width;
    line.resize(width);
  }
  // The erase code removes the tail of a longer previous line.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  shown = true;
}

void RestartProgressClock() { started = false; }

void ClearProgress() {
  if (!shown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown = false;
}

}  // namespace app
