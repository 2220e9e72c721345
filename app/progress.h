// progress.h: the one progress line on a terminal, updated in place on standard error:
//   disk 2  src\main.cpp  412,160 / 1,310,720 bytes  96.3 KB/s  0:09 left
// Nothing is shown unless EnableProgress(true) was called (the program does so only when
// standard error is a terminal and --quiet is not given). Updates come at most ten times a
// second; ClearProgress erases the line before anything else is written to the terminal.
#pragma once

#include <cstdint>
#include <string>

#include "driver/notes.h"

namespace app {

using driver::ProgressFigures;

void EnableProgress(bool on);
// Whether a line is shown at all, and whether an update with these byte counts would be
// drawn now (not within a tenth of a second of the last, unless it is the last); callers
// ask before they gather the rest of the figures, so that nothing is fetched for nothing.
bool ProgressEnabled();
bool ProgressDue(uint64_t done, uint64_t total);
void ShowProgress(const ProgressFigures& figures);
void ClearProgress();
// Speed counts from the next update on: time spent waiting for a person is not transfer.
void RestartProgressClock();

// 1234567 as "1,234,567".
std::string Grouped(uint64_t number);
// "96.3 KB/s", "1.2 MB/s".
std::string Rate(double bytesPerSecond);
// "0:09", "1:02:03".
std::string Duration(double seconds);

}  // namespace app
