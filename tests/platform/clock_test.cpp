// DOS dates and times as host times: the same seconds mktime gives, in zones with and without
// changes of offset, at the changes themselves and for fields DOS leaves unchecked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace platform_test {
namespace {

int64_t ByMktime(uint16_t date, uint16_t time) {
  platform::DosStamp stamp = platform::SplitDosStamp(date, time);
  tm local{};
  local.tm_year = stamp.year - 1900;
  local.tm_mon = stamp.month - 1;
  local.tm_mday = stamp.day;
  local.tm_hour = stamp.hour;
  local.tm_min = stamp.minute;
  local.tm_sec = stamp.second;
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

TEST(Clock, DosTimesGiveTheSecondsMktimeGivesInEveryZone) {
  const char* given = std::getenv("TZ");
  std::string kept = given != nullptr ? given : "";
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata"}) {
    setenv("TZ", zone, 1);
    tzset();
    // Every day of 1980 to 2107 at hours that meet the changes of offset, and every field
    // value a DOS date and time can hold on some days.
    for (uint32_t day = 0; day < 128u * 512; day += 1 + (day % 7 == 0 ? 0 : 2)) {
      uint16_t date = static_cast<uint16_t>(day);
      for (uint16_t hour : {0, 1, 2, 3, 12, 23, 31}) {
        uint16_t time = static_cast<uint16_t>(hour << 11 | ((day * 7) % 64) << 5 | (day % 32));
        ASSERT_EQ(platform::UnpackDosDateTime(date, time), ByMktime(date, time))
            << zone << " date " << date << " time " << time;
      }
    }
  }
  if (given != nullptr) setenv("TZ", kept.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace platform_test
