// medium.cpp: the medium a drive holds, of the kind its disk names.
#include "platform/media/medium.h"

#include "platform/state.h"

namespace platform {

// Looks up the medium behind a drive letter or a DOS path in the current drive table; the path
// lookup and the same-disk check both go through MediumOf.
static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::shared_ptr<Medium> NewMedium(const Disk& disk, bool removable) {
  return disk.image.empty() ? NewFolderMedium(disk, removable) : NewImageMedium(disk, removable);
}

uint16_t MediumOf(char letter, std::shared_ptr<Medium>* medium) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return kErrPathNotFound;
  const Drive& drive = Current().drives[letter - 'A'];
  if (drive.kind == Drive::kNone) return kErrPathNotFound;
  // A known drive without a disk differs from a missing drive; either error leaves *medium
  // untouched.
  if (!drive.medium) return kErrNotReady;
  *medium = drive.medium;
  return 0;
}

uint16_t MediumOfPath(const char* path, std::shared_ptr<Medium>* medium, char* letter) {
  // Testing for the empty string first keeps path[1] within the text; "b:x" gives 'B'.
  char named = path && path[0] != '\0' && path[1] == ':' ? Upper(path[0]) : Current().currentDrive;
  if (letter) *letter = named;
  return MediumOf(named, medium);
}

bool StillThere(char letter, const std::shared_ptr<Medium>& medium) {
  std::shared_ptr<Medium> now;
  if (MediumOf(letter, &now) != 0) return false;
  // A disk inserted again may have a new medium object, so equal disk fields also count; medium
  // must not be null here.
  return now == medium ||
         (now->disk.folder == medium->disk.folder && now->disk.image == medium->disk.image &&
          now->disk.only == medium->disk.only);
}

}  // namespace platform
