// notes.h: what the driver tells its application while it works. The driver never prints:
// each thing it has to say is a Note, a typed value (what happened, and the disk, path,
// DOS error or counts it concerns), given to the application's Listener with the weight it
// has. The application puts each into words, in its language, and shows it as it likes.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

// How much a note weighs: news, a warning (the run goes on as asked), or an error.
enum class Level { Info, Warning, Error };

// What happened. The fields of Note that each topic fills are named beside it.
enum class Topic {
  // A backup's lock of its pile (pile_lock.h).
  CannotLock,   // path: the pile; text: the system's words for why
  PileInUse,    // path: the pile
  PileInUseBy,  // path: the pile; text: the holder's process id

  // Disks (disks.h, image_disks.h, scratch_disks.h).
  NoFolder,               // path: a folder that is not there, or is no folder
  DiskMissing,            // disk; path: where the disks were looked for
  DiskInNoReadableImage,  // disk; path: the images: no readable one holds it, some cannot be read
  ImageUnreadable,        // path: the image; dosError; disk: the disk it is, 0 when not known
  ImageNotWritten,        // path: the image that could not be made
  MendedFats,             // path: the image; disk: its two FATs differed, made one
  MendedCut,              // path: the image; disk; text: a file in it; count: its size; other: bytes kept
  MendedLost,             // path: the image; disk; count: lost clusters freed; other: their bytes
  OlderVolumeRemoved,     // path: the volume of an older set removed ("IMAGE: NAME" in an image)
  CutVolumeRemoved,       // path: the same for a volume cut short; count: its size
  OlderDisksLeft,         // path: the images' folder; disk: the set's last disk
  OlderVolumesBeyond,     // path: where the disks are; disk: the set's last disk; count: the highest
  CannotFlush,            // path: what could not be synced to the medium; text: the system's words
  NoVolumes,              // path: where no volume was found
  SeveralSets,            // path: where; text: the names of the sets, ", " between
  ScratchFailed,          // path: the temporary folder where no scratch folder could be made

  // Backup's choice of files (backup_paths.h).
  MixedRoots,       // path: an argument; text: the first one, whose root folder it does not share
  LeadingSlash,     // stored paths lose the leading "/" of absolute arguments (told once)
  LeadingDots,      // stored paths lose the leading "../" of arguments (told once)
  PathSkipped,      // path: as met; skip: why; text and count: as SkippedPath has them
  PathRefused,      // the same, when skipping is refused (strict): the list cannot make a set
  InDisksFolder,    // path: a file left out, as it lies in the folder the disks are written to
  TooManyFiles,     // count: the files chosen
  TotalTooBig,      // count: their bytes in all
  NothingToBackUp,  // no file was chosen

  // A run of the control (session.h).
  ControlError,     // text: the control's words; dosError; concern, with path, disk, where, found
  ControlBox,       // text: a message box's words, told beside the disks' own notes
  DiskRefused,      // disk; where: its place ("" when not known): the control took it not
  MediumRefused,    // where: a person's medium of another set, asked for again
  OverwriteHint,    // the disk holds another set: overwriting it must be asked for
  SameIdentifier,   // the disk's older set drew the same identifier as this backup
  NoCatalogue,      // the last disk offered holds no catalogue
  Cancelled,        // a person gave up at a prompt
};

// What a ControlError concerns, beside its text.
enum class Concern {
  None,
  File,       // path: the file (disk and where: its disk too, when disk is not 0)
  Catalogue,  // the set's catalogue (disk and where as for File)
  Disk,       // disk and where only
  // The errors that compare the disk asked for (disk, where) with the volume found (found):
  OtherSetDisk, CurrentDiskAgain, NotLastDisk, DiskAskedFound, DiskHeaderDiffers,
};

// Why a path cannot go into a set.
enum class SkipReason { Missing, BadCharacter, CaseTwin, PathTooLong, TooBig, Unreadable, Link, Special };

struct Note {
  Topic topic{};
  std::string path{};  // the file, folder, image or pile it concerns
  std::string text{};  // a second name, or words that come from elsewhere (the system's)
  int disk = 0;        // a disk's number
  uint16_t dosError = 0;
  uint64_t count = 0;
  uint64_t other = 0;  // a second count
  Concern concern = Concern::None;
  std::string where{};  // the place of disk
  int found = 0;        // the number of the volume found
  SkipReason skip{};    // why a path is skipped
};

// The figures of a progress line, while a run goes.
struct ProgressFigures {
  int disk = 0;
  std::string file;
  uint64_t done = 0;
  uint64_t total = 0;
};

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void Tell(Level level, const Note& note) = 0;
  // A person is to put the medium that prompt (the control's words) asks for into the
  // drive: true once they have and go on, false when they give up.
  virtual bool AwaitMedium(const std::string& prompt) = 0;
  // True when the run is to be cancelled at its next event.
  virtual bool Cancelled() { return false; }
  // Whether progress figures with these byte counts are wanted now; only then are the rest
  // gathered and given to Progress.
  virtual bool ProgressDue(uint64_t, uint64_t) { return false; }
  virtual void Progress(const ProgressFigures&) {}
  // A run of the control has ended (its Action given back).
  virtual void RunEnded() {}
};

}  // namespace driver
