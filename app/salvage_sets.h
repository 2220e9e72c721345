// salvage_sets.h: the volume files that salvage is given, sorted into backup sets.
//
// Files come as given, or as every regular file under --disks DIR (a pile of diskN
// folders or a flat folder, any names), or as every file in the root of a floppy image,
// read through DOS. A file whose header is sound joins the set of its identity (SessionId,
// creation date and time, FileCount, TotalSize). Its disk is named by up to four witnesses:
// the header's VolumeNumber, the name's extension (NAME.003), its place (a diskN folder or
// a diskN.img image) and its first plausible first record; the records are read only when
// the others disagree or the header stands alone. When they agree (or one speaks alone)
// that is the disk; else the disk most of them name, once the disks that other volumes of
// the set hold beyond doubt are struck out; a header outvoted so is read as damaged, and a
// volume whose witnesses stay split is a stray. A second volume of the same number is a
// duplicate and is not read. A file whose header is damaged is taken as the disk that the
// other witnesses name, and joins the one set that lacks that disk; otherwise it is a
// stray, as is a file that holds no volume at all. Sets that share SessionId and creation
// date and time but differ in FileCount or TotalSize are one set with damaged headers when
// their records say so: the identity that a catalogue proves (its entries fill its volume
// and add up to the TotalSize), else the one of the most volumes, is the set's; a volume of
// another joins it, its header damaged, when its disk is free there and its first record
// links to the set (a continuation of a first record that the set's volume holds, or a first
// record that the proving catalogue names). Sets two backups made in the same second stay
// apart, their records linking to nothing in the other. An image that cannot be read at all, or
// a file in it that DOS cannot open, is a damaged image; a file whose chain breaks is read
// up to the break, and on from there in the raw clusters that follow when those before the
// break lie in a row. An image that gives no volume with a sound header through DOS (its
// boot sector, FAT or entry gone) is searched for volumes in its raw sectors. An image read
// past DOS in either way is a damaged image too, however whole its files come back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/volume_file.h"
#include "format/header_check.h"
#include "format/volume_header.h"
#include "inspect/piece_map.h"

namespace app {

struct FoundVolume {
  VolumePlace place;
  std::string file;  // where it lies, as shown
  keepsake::VolumeHeader header{};
  keepsake::HeaderVerdict verdict = keepsake::HeaderVerdict::kSound;
  uint16_t number = 0;  // 0 when it could not be told
  // The disks its header, name, place and records name (0: silent).
  uint16_t witnesses[4] = {};
  bool disputed = false;  // its witnesses disagree and no disk wins
  bool identityDamaged = false;  // its FileCount or TotalSize differs from its set's

  // A header not sound, or sound but outvoted on its disk number or its set's identity.
  bool HeaderDamaged() const {
    return verdict != keepsake::HeaderVerdict::kSound || number != header.VolumeNumber || identityDamaged;
  }
};

struct FoundSet {
  keepsake::SetIdentity identity{};
  std::string name;  // the first volume file's name without its extension
  std::map<uint16_t, FoundVolume> volumes;
  std::vector<FoundVolume> duplicates;
};

// How much of a damaged image was read, past what DOS gives.
enum class ImageRead : uint8_t {
  kNothing,      // no volume found in it
  kRawSectors,   // a volume found in its raw sectors
  kRawClusters,  // a file read on in the raw clusters behind its broken chain
};

struct DamagedImage {
  std::string where;  // the image, or "IMAGE: NAME" for a file in it
  uint16_t error;     // the DOS error; 0 when DOS gave none and only read too little
  ImageRead read = ImageRead::kNothing;
};

struct Gathered {
  std::vector<FoundSet> sets;       // in order of identity
  std::vector<FoundVolume> strays;  // in no set
  std::vector<DamagedImage> damagedImages;
};

// Every regular file under folder (sorted; links to folders are not followed).
std::vector<std::string> FilesUnder(const std::string& folder);

// The host files as places, and every file in the root of each image; images that
// cannot be read at all, or that are read past DOS, go to *damaged.
std::vector<VolumePlace> PlacesOf(const std::vector<std::string>& files, const std::vector<std::string>& images,
                                  std::vector<DamagedImage>* damaged);

// damaged: those found by PlacesOf, kept in the result.
Gathered GatherSets(const std::vector<VolumePlace>& files, std::vector<DamagedImage> damaged = {});

}  // namespace app
