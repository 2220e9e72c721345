// header_check.h: whether 140 bytes are the header of a volume, and of the one wanted.
//
// A volume header has Magic1 0x6577 and Magic2 0x7210 and FormatVersion 3100, compared as
// an unsigned 32-bit value: a version below it comes from an older program, one above it
// (also a version whose high word is set) from a newer one; only 3100 is read. Reserved1,
// Reserved2 and the spare byte are never looked at.
//
// A reader that wants one volume of one set also compares VolumeNumber and SessionId.
// The checks come in this order and the first that fails is the verdict: magic, volume
// number, version, session.
#pragma once

#include <cstdint>

#include "format/volume_header.h"

namespace keepsake {

enum class HeaderVerdict : uint8_t {
  kSound,
  kReadFailed,     // the source failed while the header was read
  kCut,            // the volume holds fewer than 140 bytes
  kNotAVolume,     // Magic1 or Magic2 is wrong
  kWrongVolume,    // VolumeNumber is not the one wanted
  kOlderVersion,   // FormatVersion below 3100
  kNewerVersion,   // FormatVersion above 3100
  kOtherSet,       // SessionId is not the one wanted
};

struct WantedVolume {
  uint16_t volumeNumber;
  int32_t sessionId;
};

constexpr bool HasVolumeMagic(const VolumeHeader& header) {
  return header.Magic1 == kMagic1 && header.Magic2 == kMagic2;
}

// Magic and version: kSound, kNotAVolume, kOlderVersion or kNewerVersion.
HeaderVerdict JudgeVolumeHeader(const VolumeHeader& header);

// Magic, volume number, version and session, in that order.
HeaderVerdict JudgeVolumeHeader(const VolumeHeader& header, const WantedVolume& wanted);

}  // namespace keepsake
