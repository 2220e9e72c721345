// clock.cpp: the machine's clock, DOS dates and times in local time.
#include <time.h>

#include "platform/state.h"

namespace platform {

// Answers the DOS date, time and seconds calls from one reading in milliseconds since 1970: the
// host's real-time clock, or a stored value that stands still once a Machine method has fixed it.
// Splitting into calendar fields goes through the C library's local time zone. The packing and
// unpacking of DOS stamps uses that zone too, but depends only on its arguments, never on the
// fixed clock.
static int64_t HostMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

int64_t NowMilliseconds() {
  const MachineState& state = Current();
  return state.clockFixed ? state.clockMilliseconds : HostMilliseconds();
}

static tm LocalTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);
  return local;
}

void PackDosDateTime(int64_t secondsSince1970, uint16_t* date, uint16_t* time) {
  tm local = LocalTime(secondsSince1970);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    *date = (1 << 5) | 1;  // 1 January 1980, the earliest DOS date
    *time = 0;
    return;
  }
  // The year field has seven bits, so 1980 + 127 = 2107 is the last it holds; only the year is
  // clamped, the other fields stay.
  if (year > 2107) year = 2107;
  *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// The days from 1 January 1970 to a civil date (any month count: it is carried into years).
static int64_t CivilDays(int64_t year, int64_t month, int64_t day) {
  // Month 0 becomes December of the year before, month 13 January of the year after; negative
  // months need their own branch because division truncates toward zero.
  year += (month - 1 >= 0 ? (month - 1) / 12 : (month - 12) / 12);
  month = ((month - 1) % 12 + 12) % 12 + 1;
  // Years are counted from March, which puts the leap day last. 1 January 1980 becomes year 1979,
  // day 306, and yields 3652.
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t ofEra = year - era * 400;
  int64_t ofYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t ofCycle = ofEra * 365 + ofEra / 4 - ofEra / 100 + ofYear;
  return era * 146097 + ofCycle - 719468;
}

static long OffsetAt(int64_t seconds) { return LocalTime(seconds).tm_gmtoff; }

int64_t UnpackDosDateTime(uint16_t date, uint16_t time) {
  DosStamp stamp = SplitDosStamp(date, time);
  // mktime reads the time zone afresh at every call, localtime_r once: a local time whose
  // offset holds a day either side is the same time less that offset, as mktime would give
  // it; only near a change of offset is mktime asked.
  int64_t civil = CivilDays(stamp.year, stamp.month, stamp.day) * 86400 + stamp.hour * 3600 +
                  stamp.minute * 60 + stamp.second;
  // The inner call reads the local time as if it were UTC for a first guess; the outer one asks
  // again at the corrected instant.
  long offset = OffsetAt(civil - OffsetAt(civil));
  int64_t seconds = civil - offset;
  if (OffsetAt(seconds - 86400) == offset && OffsetAt(seconds + 86400) == offset) return seconds;
  tm local{};
  local.tm_year = stamp.year - 1900;
  local.tm_mon = stamp.month - 1;
  local.tm_mday = stamp.day;
  local.tm_hour = stamp.hour;
  local.tm_min = stamp.minute;
  local.tm_sec = stamp.second;
  // Leaves it to mktime to decide whether daylight saving applies.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

void DosGetDate(DosDate* date) {
  Enter(Service::GetDate);
  tm local = LocalTime(NowMilliseconds() / 1000);
  date->day = static_cast<uint8_t>(local.tm_mday);
  date->month = static_cast<uint8_t>(local.tm_mon + 1);
  date->year = static_cast<uint16_t>(local.tm_year + 1900);
  date->weekday = static_cast<uint8_t>(local.tm_wday);
}

void DosGetTime(DosTime* time) {
  Enter(Service::GetTime);
  // Read once, so that the seconds and the hundredths belong to the same instant; 987 ms gives 98.
  int64_t now = NowMilliseconds();
  tm local = LocalTime(now / 1000);
  time->hour = static_cast<uint8_t>(local.tm_hour);
  time->minute = static_cast<uint8_t>(local.tm_min);
  time->second = static_cast<uint8_t>(local.tm_sec);
  time->hundredths = static_cast<uint8_t>((now % 1000) / 10);
}

uint32_t TimeSeconds() {
  Enter(Service::TimeSeconds);
  return static_cast<uint32_t>(NowMilliseconds() / 1000);
}

void Machine::FixClock(int64_t secondsSince1970, uint8_t hundredths) {
  state_->clockFixed = true;
  // Hundredths wrap at 100: 250 counts as 50, which is 500 ms.
  state_->clockMilliseconds = secondsSince1970 * 1000 + hundredths % 100 * 10;
}

void Machine::FixClockLocal(int year, int month, int day, int hour, int minute, int second,
                            uint8_t hundredths) {
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  FixClock(static_cast<int64_t>(mktime(&local)), hundredths);
}

void Machine::AdvanceClock(int64_t milliseconds) {
  // A running clock is first frozen at the present moment, then moved; afterwards it advances only
  // by further calls.
  if (!state_->clockFixed) {
    state_->clockFixed = true;
    state_->clockMilliseconds = HostMilliseconds();
  }
  state_->clockMilliseconds += milliseconds;
}

// The stored time stays but is no longer read; a later AdvanceClock starts from the host's time
// again.
void Machine::UseHostClock() { state_->clockFixed = false; }

}  // namespace platform
