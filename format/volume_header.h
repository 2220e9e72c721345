// volume_header.h: the 140-byte header at offset 0 of every volume file.
//
// Stored little-endian; the record is packed and used as the on-disk image directly on a
// little-endian machine (checked below). The four user texts are fixed-width fields:
// zero-filled, then at most the field's width of text, with no terminator when full.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace keepsake {

static_assert(std::endian::native == std::endian::little,
              "volume records are used as their little-endian disk images");

inline constexpr uint16_t kMagic1 = 0x6577;
inline constexpr uint16_t kMagic2 = 0x7210;
inline constexpr uint32_t kFormatVersion = 3100;
inline constexpr uint16_t kVolumeHeaderSize = 140;

#pragma pack(push, 1)
struct CreationDateParts {
  uint8_t Day;
  uint8_t Month;
  uint16_t Year;
  uint8_t Weekday;  // 0 = Sunday
};
struct CreationTimeParts {
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Hundredths;
};

struct VolumeHeader {
  uint16_t Magic1;
  uint16_t Magic2;
  int32_t SessionId;
  uint32_t FormatVersion;
  CreationDateParts CreationDate;
  uint8_t Spare;
  CreationTimeParts CreationTime;
  uint16_t FileCount;
  int32_t TotalSize;
  uint16_t VolumeNumber;
  int32_t CatalogueOffset;
  uint16_t Reserved1;
  uint32_t Reserved2;
  int16_t Int1;
  int16_t Int2;
  double Double1;
  double Double2;
  uint8_t Str1[30];
  uint8_t Str2[30];
  uint8_t Str3[10];
  uint8_t Str4[10];
};
#pragma pack(pop)

static_assert(sizeof(VolumeHeader) == kVolumeHeaderSize);
static_assert(offsetof(VolumeHeader, Magic2) == 2);
static_assert(offsetof(VolumeHeader, SessionId) == 4);
static_assert(offsetof(VolumeHeader, FormatVersion) == 8);
static_assert(offsetof(VolumeHeader, CreationDate) == 12);
static_assert(offsetof(VolumeHeader, Spare) == 17);
static_assert(offsetof(VolumeHeader, CreationTime) == 18);
static_assert(offsetof(VolumeHeader, FileCount) == 22);
static_assert(offsetof(VolumeHeader, TotalSize) == 24);
static_assert(offsetof(VolumeHeader, VolumeNumber) == 28);
static_assert(offsetof(VolumeHeader, CatalogueOffset) == 30);
static_assert(offsetof(VolumeHeader, Reserved1) == 34);
static_assert(offsetof(VolumeHeader, Reserved2) == 36);
static_assert(offsetof(VolumeHeader, Int1) == 40);
static_assert(offsetof(VolumeHeader, Int2) == 42);
static_assert(offsetof(VolumeHeader, Double1) == 44);
static_assert(offsetof(VolumeHeader, Double2) == 52);
static_assert(offsetof(VolumeHeader, Str1) == 60);
static_assert(offsetof(VolumeHeader, Str2) == 90);
static_assert(offsetof(VolumeHeader, Str3) == 120);
static_assert(offsetof(VolumeHeader, Str4) == 130);

}  // namespace keepsake
