// dates.cpp: DOS packed dates and times, unpacked and shown in the control's language.
#include "run/dates.h"

#include <cstdio>

#include "keepsake.h"
#include "run/instance.h"

namespace keepsake {

// Unpacks DOS date and time words by shift and mask, and prints unpacked fields as text, the
// control's Language choosing the order of day and month. For example, 0x5A21 has day 1, month 1
// and 45 in the top bits, so the year is 2025.
DateParts UnpackDosDate(uint16_t date) {
  return {static_cast<uint8_t>(date & 0x1F), static_cast<uint8_t>((date >> 5) & 0x0F),
          static_cast<uint16_t>((date >> 9) + 1980)};
}

TimeParts UnpackDosTime(uint16_t time) {
  // Seconds are stored in units of two, so an odd second cannot occur.
  return {static_cast<uint8_t>(time >> 11), static_cast<uint8_t>((time >> 5) & 0x3F),
          static_cast<uint8_t>((time & 0x1F) * 2)};
}

void FormatDate(host::ControlHandle control, const DateParts& date, char* text) {
  const unsigned day = date.Day, month = date.Month, year = date.Year;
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
