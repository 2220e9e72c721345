// backup.h: the backup run (Action 1) and its steps.
//
// Every operation takes the control whose run it is and reaches its ControlInstance through
// the host, fetching the record again after every host call and event. A step returns true
// for success and false for failure or cancel; a failure has already been reported once
// through ReportError (answer unused) where it happened, so the caller only
// stops, or asks for the disk again. Nothing here throws, and nothing keeps state outside
// the instance record.
//
// Handles: VolumeHandle and FileHandle are -1 whenever no volume or source file is open.
// Sizes written into a volume: header 140, file record 154, data block 2 + |L| + 4,
// end-of-file and end-of-volume markers 2 bytes each.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/ahead.h"
#include "format/volume_writer.h"
#include "host/host.h"
#include "run/volume_stream.h"

namespace keepsake {

// What a backup keeps outside the instance record, in the run's stack frame: the writer of
// the open volume and the file it writes through, whether the set can still be complete,
// and, when the machine gives the run more than one thread, the pool that compresses the
// source's next blocks ahead (the bytes written are the same either way).
struct BackupRun {
  VolumeFile file;
  VolumeWriter writer;
  // The list index of the first file that gave other than its looked-up size, -1 while
  // none has: no catalogue then.
  int32_t changed;
  std::unique_ptr<CompressAhead> ahead;
};

// The whole of Action 1. Resets the run's fields, fixes a new SessionId, sets the volume
// path properties from BackupStartPath (error 1 and return, before any disk is asked for,
// when the volume names could not repeat it whole: longer than a path, or a directory,
// name or extension longer than 255 characters), obtains the codec buffers (error 30 and
// return when it cannot), looks up every file (PrepareFileList), then writes file after
// file into as many volumes as needed and ends with the catalogue on the last one. When the
// list runs out without the set being complete because a file changed its size after it
// was looked up, error 35 says so, FileListIndex naming the first file that did. Whatever
// ends the run, the open source file and volume are closed and the buffers released.
// Result is 0 throughout and -1 afterwards only when the catalogue was written and both
// final closes succeeded.
void RunBackup(host::ControlHandle control);

// The set's identifier for a run begun at `seconds` since 1 January 1970: the low 16 bits
// of the time seed a 32-bit linear congruential generator; two 15-bit draws r1, r2 give
// r1 * r2 mod 65536 as a signed 16-bit number, sign-extended. Runs begun within the same
// second get the same identifier.
int32_t NewSessionId(uint32_t seconds);

// Looks up the DOS date, time, size and attributes of every file-list entry (attribute
// mask 0x27), zeroes its position, compressed size and reserved fields and sets BackupSize
// to the 32-bit wrapping sum of the sizes. FileListIndex names the entry being looked up.
// Fails with error 34 (DOS error 0 for an empty list, else the search's code) and
// BackupSize 0.
bool PrepareFileList(host::ControlHandle control);

// Writes the 154-byte FileRecord of the entry at FileListIndex into the open volume: the
// FileContinues word, then the entry's 152 stored bytes. A record that starts its file
// (FileContinues 0) first sets the entry's FirstRecordOffset to the volume's position and
// FirstRecordDisk to WrongDiskNumber. Adds 154 to FileWritten and BackupWritten. A failed
// or short write: error 4.
bool WriteFileRecord(host::ControlHandle control, BackupRun* run);

// Writes blocks of the open source file into the open volume, measuring the free space of
// BackupDrive before every block (error 10 when it cannot be told), until either
// - the file ends: end-of-file marker written, source closed (error 22 when the close
//   fails), the entry's CompressedSize = FileWritten, FileHandle -1, FileContinues 0; or
// - fewer than 32767 bytes are free: end-of-volume marker written, volume closed (error 5
//   when the close fails), VolumeHandle -1, FileContinues 1, the source left open.
// Each block of 1 to 16384 source bytes is compressed and written as one DataBlock, the
// counters grow, and Progress is raised; a Cancel set there fails without a message.
// A failed read is error 20; a failed or short write, error 4.
bool WriteFileData(host::ControlHandle control, BackupRun* run);

// Writes the catalogue (the 152 stored bytes of every entry, in whole writes) behind the
// last end-of-file marker of the open volume and rewrites the volume's header with
// CatalogueOffset pointing at it. When fewer than 152 * FileListCount + 32767 bytes are
// free (or the free space cannot be told), the open volume is closed as it is and the
// catalogue goes onto a volume of its own on the next disk (asked for like any other),
// at offset 140. False when a write fails (error 4), a close fails (error 5) or the disk
// prompt is cancelled. BackupWritten counts the extra volume's header only.
bool WriteCatalogue(host::ControlHandle control, BackupRun* run);

// Raises DiskNumber, names the new volume after BackupDrive, BackupDir and BackupName with
// the disk number as a three-digit extension (BackupPath and its parts follow it; the first
// volume also fixes the header's creation date and time and BackupDate/BackupTime), then
// asks for the disk (prompt 101) and admits it and creates the volume, again and again
// until both succeed (true, the volume open) or the prompt is cancelled (false,
// CancelFlag set). Cancel in GetUser also ends it with false. A set that would need a
// volume 1000, which no three-digit extension names, ends before it: error 1, CancelFlag
// set, nothing asked.
bool BeginVolume(host::ControlHandle control, BackupRun* run);

// Decides whether the disk in BackupDrive may receive the volume BackupPath. A removable
// drive must hold nothing in its root, or exactly one ordinary file named BackupName with
// some extension that is a volume of another set, which the user agrees to overwrite
// (error 14, Yes) and which is then deleted. Any other drive must not hold BackupPath, or
// the user agrees to overwrite it (error 7, Yes). Refusals: 10 (search, open, read or
// close of the disk failed), 12 (not empty), 13 (a volume of this set; WrongDiskNumber
// shows its number), 6 (the delete failed); an answer other than Yes is silent. On
// acceptance WrongDiskNumber = DiskNumber. Never sets CancelFlag.
bool AdmitDisk(host::ControlHandle control);

// Creates the volume BackupPath and writes its header. Fails with 8 when a volume is still
// open (it stays open), 10 when the free space cannot be told, 11 below 32767 free bytes;
// raises GetUser (the user numbers start with what Header holds, the four texts as zero
// bytes of full width 30, 30, 10, 10, cut to those widths afterwards), whose Cancel sets
// CancelFlag and fails silently before any file is made; then 1 (create), 5 (close of the
// empty file), 2 (reopen for writing), 4 (header write, failed or short; the volume is
// closed again). On success the volume is open behind its 140-byte header and 140 has been
// added to BackupWritten.
bool CreateVolume(host::ControlHandle control, BackupRun* run);

}  // namespace keepsake
