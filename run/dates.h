// dates.h: DOS packed dates and times, unpacked and shown as text.
//
// Packed date: day in bits 0-4, month in 5-8, year - 1980 in 9-15. Packed time: seconds / 2
// in bits 0-4, minutes in 5-10, hours in 11-15. Nothing is range-checked: date 0 is
// 00/00/1980.
//
// FormatDate: "DD.MM.YYYY" when the control's Language is 1, "MM/DD/YYYY" for any other
// value. FormatTime: "HH:MM:SS" in every language. From unpacked DOS values the texts are
// always 10 and 8 characters; parts read from a damaged volume header can be wider, and
// the buffer sizes below hold any value of the fields.
#pragma once

#include <cstdint>

#include "format/volume_header.h"
#include "host/host.h"

namespace keepsake {

#pragma pack(push, 1)
struct DateParts {
  uint8_t Day;
  uint8_t Month;
  uint16_t Year;  // the full year
};
struct TimeParts {
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
};
#pragma pack(pop)
static_assert(sizeof(DateParts) == 4);
static_assert(sizeof(TimeParts) == 3);

inline constexpr int kDateTextSize = 14;  // "255/255/65535" and a zero
inline constexpr int kTimeTextSize = 12;  // "255:255:255" and a zero

DateParts UnpackDosDate(uint16_t date);
TimeParts UnpackDosTime(uint16_t time);

// text holds kDateTextSize (kTimeTextSize) bytes.
void FormatDate(host::ControlHandle control, const DateParts& date, char* text);
void FormatTime(host::ControlHandle control, const TimeParts& time, char* text);

// The volume header's creation date and time share the leading fields.
inline DateParts ToDateParts(const CreationDateParts& date) {
  return {date.Day, date.Month, date.Year};
}
inline TimeParts ToTimeParts(const CreationTimeParts& time) {
  return {time.Hour, time.Minute, time.Second};
}

}  // namespace keepsake
