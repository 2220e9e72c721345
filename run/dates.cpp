// dates.cpp: DOS packed dates and times, unpacked and shown in the control's language.
#include "run/dates.h"

#include <cstdio>

#include "keepsake.h"
#include "run/instance.h"
#include "platform/platform.h"

namespace keepsake {

// Passing 0 as the time leaves only the date half in use. For 23073, which is 45 * 512 + 1 * 32 +
// 1, the parts are day 1, month 1, year 2025.
DateParts UnpackDosDate(uint16_t date) {
  platform::DosStamp stamp = platform::SplitDosStamp(date, 0);
  return {stamp.day, stamp.month, stamp.year};
}

TimeParts UnpackDosTime(uint16_t time) {
  platform::DosStamp stamp = platform::SplitDosStamp(0, time);
  return {stamp.hour, stamp.minute, stamp.second};
}

void FormatDate(host::ControlHandle control, const DateParts& date, char* text) {
  const unsigned day = date.Day, month = date.Month, year = date.Year;
  // The branches differ in argument order as well as format: 3 February 2025 passes 3, 2, 2025 for
  // German but 2, 3, 2025 otherwise, so format and order must change together.
  if (Instance(control)->Language == kLanguageGerman) {
    std::snprintf(text, kDateTextSize, kDateFormatGerman, day, month, year);
  } else {
    std::snprintf(text, kDateTextSize, kDateFormatEnglish, month, day, year);
  }
}

void FormatTime(host::ControlHandle, const TimeParts& time, char* text) {
  const unsigned hour = time.Hour, minute = time.Minute, second = time.Second;
  std::snprintf(text, kTimeTextSize, kTimeFormat, hour, minute, second);
}

}  // namespace keepsake
