// disks.h: where the disks that the control asks for come from.
//
// - A pile for a backup: disk n is the folder DIR/diskN (made when missing), a simulated
//   disk of the chosen size; a folder that is not empty is offered as it is, and the
//   control's admission rules decide.
// - A pile for reading: DIR/diskN folders as they are, or a flat folder of volume files
//   NAME.001, NAME.002, ..., each offered as a disk of its own that holds that one file
//   where it lies. The last disk is the one with the highest number.
// - A real drive: the mount point of a floppy or USB stick; every disk change is asked of
//   the person (Listener::AwaitMedium), and the medium is put back into the slot when the
//   person goes on. While a set is written, the volume is flushed to the medium before each
//   change.
//
// Insert gives false when it cannot provide the disk; it has told its listener why.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "driver/notes.h"
#include "driver/settings.h"
#include "format/volume_header.h"
#include "platform/machine.h"

namespace driver {

struct DiskRequest {
  bool last = false;  // the last disk of the set (its number unknown)
  int number = 0;
};

class Disks {
 public:
  virtual ~Disks() = default;
  // Puts the disk asked for into the drive. prompt is the control's text for the person.
  virtual bool Insert(platform::Machine& machine, const DiskRequest& request,
                      const std::string& prompt) = 0;
  // True when a person changes the disks: refused disks are asked for again, not given up.
  virtual bool Person() const { return false; }
  // The host folder behind disk number (for messages); "" when unknown.
  virtual std::string Where(int number) const = 0;
  // Puts what was written to the disk in the drive onto the medium itself (each file and
  // the file system synced), before the medium may be taken out; false, told why, when that
  // fails.
  virtual bool Flush() { return true; }
  // Why disk number cannot be read though it may be there (an image that is, or may be,
  // that disk and cannot be read at all), as Insert tells it; nothing when the disk can be
  // read or is simply not there.
  virtual std::optional<Note> Unreadable(int) const { return std::nullopt; }
  // The number of the disk offered as the last one; 0 when a person chooses it.
  virtual int LastNumber() const { return 0; }
  // Removes the one volume file on disk number, which the program owns (a pile disk, not
  // reached through a link), and tells so; false when it may not or cannot.
  virtual bool RemoveOlderVolume(int) { return false; }
  char Letter() const { return letter_; }

 protected:
  Disks(char letter, Listener& listener) : listener_(listener), letter_(letter) {}
  void Tell(Level level, const Note& note) const { listener_.Tell(level, note); }
  Listener& listener_;

 private:
  char letter_;
};

// The geometry of each empty disk that a backup will be given, when the driver knows it
// (simulated disks, or a medium taken as of a size); nullopt for a real medium.
std::optional<platform::DiskGeometry> KnownDiskGeometry(const DiskSettings& options);

// Disks for writing a set. With cutVolumesOf (the set's name, when older sets may be
// overwritten), a disk whose one file is a volume of that name and of the disk's number,
// shorter than a volume header (what a backup stopped as it began that disk leaves), has
// it removed, and that told,
// before the disk is offered: the control would refuse the disk as not empty.
std::unique_ptr<Disks> MakeBackupDisks(const DiskSettings& options, Listener& listener,
                                       const std::string& cutVolumesOf = "");

// True when file (a name in the root of disk number, of size bytes) is a cut volume of the set
// setName, one that MakeBackupDisks removes.
bool IsCutVolume(const std::string& file, uint64_t size, const std::string& setName, int number);
// Disks for reading a set named name (found with FindSetName).
std::unique_ptr<Disks> MakeReadDisks(const DiskSettings& options, const std::string& name, Listener& listener);

// The name of the set on the disks: the given one, or the only one there. False (told why)
// when there is none or more than one.
bool FindSetName(const DiskSettings& options, std::string& name, Listener& listener);

// "disk12" gives 12, anything else 0: the number in the name of a pile's disk folder, and
// in that of a backup's image without its extension.
int PileNumber(const std::string& name);
// The number of a volume file's name ("name.012" gives 12 and base NAME); 0 when the name is
// not a volume's.
int VolumeNumberOf(const std::string& file, std::string& base);
// The one name among names, else false with the reason told (none, or several, in where).
bool OneSetName(const std::set<std::string>& names, const std::string& where, std::string& name,
                Listener& listener);

// A backup stopped after its set was complete, before it removed the older set's volumes
// beyond its last disk, leaves the highest disk the older set's: the newer set that disk 1
// begins is the one to read, up to its disk that holds the catalogue. Gives that disk, or
// last when disk 1 and disk last are of one set (or a header cannot be read). headerOf
// reads the volume header of a disk.
int NewestSetLast(int last, const std::function<bool(int, keepsake::VolumeHeader*)>& headerOf);

// Files in folder named NAME.<digits>, by number (NAME matched without regard to case).
std::map<int, std::string> VolumeFiles(const std::string& folder, const std::string& name);

// The DIR/diskN folders of a pile, by number.
std::map<int, std::string> PileFolders(const std::string& pile);

}  // namespace driver
