// restore.h: the restore side of the control: finding and checking the volumes of a backup
// set on the disk in the drive, restoring files from them, and the three restore runs
// (Action 2 restore all, Action 3 restore the chosen files, Action 4 read the catalogue).
//
// Contract, for every operation here:
// - Each takes the control it works for and reaches its ControlInstance through
//   Instance(control), fetched again after every host call, event, message and prompt;
//   no address of the record is kept across them. Nothing throws.
// - Step operations return true for success and false for failure or cancel. A failure is
//   reported once, through ReportError, by the operation that met it; the caller then only
//   stops or asks for the disk again. Every report uses DOS error 0 unless its contract
//   says otherwise, in the message's own box type.
// - The runs return nothing; they leave their outcome in Result: -1 after a complete
//   restore (Actions 2 and 3), 1 after the catalogue was read (Action 4), 0 otherwise.
//   Whatever ends a run, it returns with no volume or target file open (VolumeHandle and
//   FileHandle -1), its codec buffers given back, and every counted string it made freed.
// - A volume is read through the format's VolumeReader, which checks every length, offset
//   and count before it is used: a record, block, length word or catalogue entry cut off,
//   a length word that is no block and no marker, a record or catalogue outside the volume
//   are error 3; a continuation word that does not fit is error 17.
// - Restores on two controls may nest (one started from an event handler of the other):
//   the only per-run state outside the control's record is the run's own RestoreRun,
//   which lives in the run's stack frame.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/decode_ahead.h"
#include "format/file_entry.h"
#include "format/volume_reader.h"
#include "host/host.h"
#include "run/volume_stream.h"

namespace keepsake {

// What a run keeps outside the instance record: the stored FileEntry of the first
// FileRecord of the file being restored, compared with every continuation record, the
// reader of the open volume and, when the machine gives the run more than one thread, the
// pool that decodes the piece's next blocks ahead (the bytes written are the same either
// way).
struct RestoreRun {
  FileEntry FirstEntry;
  // In Action 3, the catalogue entry whose first record is read next; that record must be
  // its file. nullptr in Action 2.
  const FileEntry* Chosen;
  // The set's identity beside its SessionId, taken with its data from the header: every
  // later volume must repeat it. (BackupSize follows the choice of files in Action 3, so
  // the total is kept here.)
  CreationDateParts SetDate;
  CreationTimeParts SetTime;
  uint16_t SetFileCount;
  int32_t SetTotalSize;
  VolumeInput volume;   // the open volume, its size and what was read ahead of it
  VolumeReader reader;  // reading it, item after item
  std::unique_ptr<DecodeAhead> ahead;
};

// ---- The runs (called by the control procedure with Action already set) --------------

// Action 2: reads the volumes in order from disk 1 and restores every file, appending one
// file-list entry per file met. Ends as soon as BackupWritten reaches BackupSize, so it
// never asks for a disk after the one holding the last data byte; the catalogue is not
// read. Result -1 when complete and the final closes succeeded.
void RestoreAll(host::ControlHandle control);

// Actions 3 and 4, told apart by Action. Both ask for the last disk (prompt 102) and read
// its catalogue into the file list, every entry chosen. Action 4 then closes the volume
// and ends with Result 1 (0 when the catalogue was not read). Action 3 raises
// EditRestoreList, then restores only the chosen entries, seeking straight to each one's
// first FileRecord and asking (prompt 101) only for the disks that hold chosen data, in
// ascending order. Result -1 when every chosen file was restored or skipped.
void RestoreFromCatalogue(host::ControlHandle control);

// ---- Steps of the runs ----------------------------------------------------------------

// The first steps of every restore run: clears the file list, sets BackupPath..BackupExt
// from BackupStartPath, empties FileDate, FileTime, BackupDate and BackupTime, zeroes the
// run's counters and flags (Result 0, FileListIndex -1, DiskNumber and WrongDiskNumber 0,
// VolumeHandle and FileHandle -1). FilePath..FileExt and FreeSpace keep their values.
// Returns false after reporting error 9 when BackupDrive names no valid drive (or
// BackupStartPath is too long to be a DOS path), else true.
bool ResetRestoreRun(host::ControlHandle control);

// ResetRestoreRun, then, when buffers is true (Actions 2 and 3), ObtainRunBuffers and the
// run's pool when the machine gives it more than one thread. True when the run may go on.
bool StartRestoreRun(host::ControlHandle control, RestoreRun* run, bool buffers);

// Looks in BackupDrive + BackupDir for the first normal file named BackupName with any
// extension, and keeps its size in run->volume. Sets WrongDiskNumber to the leading decimal
// digits of its extension (0 when there are none, and when nothing is found) and, when
// found, BackupPath..BackupExt from its path. Returns true when a file was found, false otherwise
// (no report).
bool FindVolumeFile(host::ControlHandle control, RestoreRun* run);

// Finds, opens and checks the volume on the disk in the drive, in this order: a volume
// still open (8), none found (16), extension number not DiskNumber when DiskNumber is not
// 0 (19), open failure (16 for DOS error 2, else 2, both with the DOS code), short header
// read (3); then takes the set's data (SessionId, FileNums, BackupSize, DiskNumber,
// BackupDate, BackupTime) from the header when Action is 2 and the volume is disk 1, or
// Action is 3 or 4, DiskNumber is 0 and CatalogueOffset is not 0; then checks the magic
// (16), the header's disk number (19), FormatVersion 3100 as unsigned 32 bits (31 below,
// 32 above) and the set's identity (15: SessionId, and the creation date and time, file
// count and total size that the set's data was taken with); then raises CheckUser with
// the header's user data (Cancel refers to CancelFlag). Returns true with the volume open just behind its header,
// VolumeHandle set, DiskNumber = WrongDiskNumber = its number and BackupRead raised by 140.
// Returns false otherwise with no volume of its own left open (a failed close adds error 5);
// a volume open before the call is left alone. When a volume whose data it took in
// Action 3 or 4 is then refused, DiskNumber and SessionId go back to 0, so the next disk
// offered at the last-disk prompt is judged afresh.
bool OpenVolume(host::ControlHandle control, RestoreRun* run);

// Shows prompt (101 for disk DiskNumber, 102 for the last disk) and calls OpenVolume, again
// and again with the same DiskNumber, until a volume is accepted (true) or the prompt or
// CheckUser is cancelled (false, CancelFlag 1). Every refusal has been reported by OpenVolume.
bool AskForVolume(host::ControlHandle control, RestoreRun* run, uint16_t prompt);

// The move to another disk: closes the open volume (error 5 ends it with false), sets
// DiskNumber to disk and calls AskForVolume with prompt 101.
bool ChangeDisk(host::ControlHandle control, RestoreRun* run, int16_t disk);

// Reads the FileRecord at the volume's read position. Its continuation word must equal
// FileContinues (else 17). A continuation record must repeat run->FirstEntry byte for byte
// (else 17) and only adds 154 to BackupRead and FileRead. A first record: sets
// FilePath..FileExt from its path (when run->Chosen is set, it must first be that entry's
// file, with the same path, size, date, time and attributes, else 17), keeps its entry in
// run->FirstEntry, sets FileSize,
// FileRead = 154, FileWritten = 0, BackupRead += 154, EntryDate and EntryTime; in Action 2
// appends the entry to the file list at ++FileListIndex (a list that cannot grow returns false
// without a message); raises GetDestination (Path, Skip, Cancel referring to CancelFlag) and
// takes the path the application left (one too long for a DOS path is error 18); then chooses
// WriteTarget: 0 for Skip; 1 when nothing exists at FilePath or QueryOverwrite is 0; else asks
// message 24 (box type 3): 6 writes, 7 passes over, any other answer returns false. With
// WriteTarget 1 the target is created (cut to 0), closed and reopened for writing into
// FileHandle; any failure there is error 18. Returns true when the target is ready or the file
// is to be passed over.
bool ReadFileRecord(host::ControlHandle control, RestoreRun* run);

// Reads the piece's DataBlocks up to its marker. Before every length word FreeSpace is
// measured on FileDrive; below 32767 (or unknown) is error 28. A short or empty length
// word read is 3; a block is read whole (else 3), decoded and checked (else 33), written
// to the target when WriteTarget is 1 (a short or failed write is 21), counted in
// BackupRead/FileRead (payload and checksum) and BackupWritten/FileWritten (decoded
// bytes), and followed by Progress (its Cancel copied into CancelFlag ends the piece with
// false). At the end-of-file marker the target gets EntryDate/EntryTime unless
// IgnoreTimestamp (failure 21, target left open) and is closed (failure 22); WriteTarget
// and FileContinues become 0 and the volume stays open. At the end-of-volume marker
// FileContinues becomes 1 and the volume is closed (failure 5); the target stays open.
// Returns true when a marker was reached and handled without error.
bool ExtractFileData(host::ControlHandle control, RestoreRun* run);

// Asks for the last disk (prompt 102) until a volume is accepted with DiskNumber 0, then
// returns what ReadCatalogue gives, with the volume still open. Returns false when the prompt
// or CheckUser was cancelled (CancelFlag 1 then).
bool ReadLastDisk(host::ControlHandle control, RestoreRun* run);

// Reads FileNums entries of 152 bytes from the open volume's CatalogueOffset into the file
// list, each chosen (Restore 1). A catalogue outside the volume or a short entry read is
// error 3; a list that cannot grow returns false without a message. An entry whose
// FirstRecordDisk is 0 holds no data in the set: with Size 0 it is kept (a restore passes
// over it); with any other Size (a backup that ended before the file) it is listed as
// stored but not chosen, and its Size and one file are taken off BackupSize and
// SelectedFiles. Returns true when every entry was read.
bool ReadCatalogue(host::ControlHandle control, RestoreRun* run);

// Raises EditRestoreList (Cancel 0), during which the application may clear
// FileListRestore of entries it does not want; then CancelFlag = Cancel != 0. Returns true
// to go on, false when the application cancelled.
bool AskRestoreList(host::ControlHandle control);

}  // namespace keepsake
