/*
 * Turns a header already in memory into a single verdict; both overloads stop at the first failing
 * test and share JudgeVersion for the version.
 */
#include "format/header_check.h"

namespace keepsake {

static HeaderVerdict JudgeVersion(uint32_t version) {
  if (version < kFormatVersion) return HeaderVerdict::kOlderVersion;
  if (version > kFormatVersion) return HeaderVerdict::kNewerVersion;
  return HeaderVerdict::kSound;
}

HeaderVerdict JudgeVolumeHeader(const VolumeHeader& header) {
  if (!HasVolumeMagic(header)) return HeaderVerdict::kNotAVolume;
  return JudgeVersion(header.FormatVersion);
}

HeaderVerdict JudgeVolumeHeader(const VolumeHeader& header, const WantedVolume& wanted) {
  if (!HasVolumeMagic(header)) return HeaderVerdict::kNotAVolume;
  // Tested before the version, so a volume with another number is reported as such even when its
  // version differs too.
  if (header.VolumeNumber != wanted.volumeNumber) return HeaderVerdict::kWrongVolume;
  HeaderVerdict version = JudgeVersion(header.FormatVersion);
  if (version != HeaderVerdict::kSound) return version;
  if (header.SessionId != wanted.sessionId) return HeaderVerdict::kOtherSet;
  return HeaderVerdict::kSound;
}

}  // namespace keepsake
