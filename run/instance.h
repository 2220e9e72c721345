// instance.h: the 298-byte record that the host keeps for every KEEPSAKE control.
//
// The host reads and writes the property fields at these offsets (the model's property
// table names them), so none may move. The record starts zero-filled and the control
// relies on that. Its address is fetched again (Instance) after every host call and every
// event; no address of it is kept across a call that can reach the application.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/volume_header.h"
#include "host/host.h"
#include "run/codec_buffers.h"

namespace keepsake {

#pragma pack(push, 1)
struct ControlInstance {
  int16_t Action;
  int16_t QueryOverwrite;
  int16_t IgnoreTimestamp;
  int16_t Language;
  int16_t DefaultEvents;
  int16_t DiskNumber;
  int32_t FreeSpace;
  int16_t Result;
  host::StringHandle BackupStartPath;  // owned by the host
  host::StringHandle BackupPath;
  host::StringHandle BackupDrive;
  host::StringHandle BackupDir;
  host::StringHandle BackupName;
  host::StringHandle BackupExt;
  host::StringHandle BackupDate;
  host::StringHandle BackupTime;
  int32_t BackupSize;
  int32_t BackupRead;
  int32_t BackupWritten;
  host::StringHandle FilePath;
  host::StringHandle FileDrive;
  host::StringHandle FileDir;
  host::StringHandle FileName;
  host::StringHandle FileExt;
  host::StringHandle FileDate;
  host::StringHandle FileTime;
  int16_t FileAttr;
  int32_t FileSize;
  int32_t FileRead;
  int32_t FileWritten;
  int16_t FileNums;
  int16_t FileListCount;  // compared as unsigned
  int16_t FileListIndex;
  int16_t SelectedFiles;
  int16_t WrongDiskNumber;
  // Working fields of the runs; the host never reads them.
  int16_t FileContinues;
  int16_t WriteTarget;
  int16_t CancelFlag;
  int16_t DoneFlag;
  int16_t VolumeHandle;  // -1 when no volume is open
  int16_t FileHandle;    // -1 when no source or target file is open
  uint16_t EntryDate;
  uint16_t EntryTime;
  int32_t SessionId;
  uint16_t FileListCapacity;
  VolumeHeader Header;
  CodecBuffers Buffers;
  // Far pointer (platform::FarAddress) to FileListCapacity far pointers to FileEntry
  // blocks of 154 bytes; 0 when there is no array.
  uint32_t FileListItems;
};
#pragma pack(pop)

static_assert(sizeof(ControlInstance) == 298);
static_assert(offsetof(ControlInstance, QueryOverwrite) == 2);
static_assert(offsetof(ControlInstance, IgnoreTimestamp) == 4);
static_assert(offsetof(ControlInstance, Language) == 6);
static_assert(offsetof(ControlInstance, DefaultEvents) == 8);
static_assert(offsetof(ControlInstance, DiskNumber) == 10);
static_assert(offsetof(ControlInstance, FreeSpace) == 12);
static_assert(offsetof(ControlInstance, Result) == 16);
static_assert(offsetof(ControlInstance, BackupStartPath) == 18);
static_assert(offsetof(ControlInstance, BackupPath) == 22);
static_assert(offsetof(ControlInstance, BackupDrive) == 26);
static_assert(offsetof(ControlInstance, BackupDir) == 30);
static_assert(offsetof(ControlInstance, BackupName) == 34);
static_assert(offsetof(ControlInstance, BackupExt) == 38);
static_assert(offsetof(ControlInstance, BackupDate) == 42);
static_assert(offsetof(ControlInstance, BackupTime) == 46);
static_assert(offsetof(ControlInstance, BackupSize) == 50);
static_assert(offsetof(ControlInstance, BackupRead) == 54);
static_assert(offsetof(ControlInstance, BackupWritten) == 58);
static_assert(offsetof(ControlInstance, FilePath) == 62);
static_assert(offsetof(ControlInstance, FileDrive) == 66);
static_assert(offsetof(ControlInstance, FileDir) == 70);
static_assert(offsetof(ControlInstance, FileName) == 74);
static_assert(offsetof(ControlInstance, FileExt) == 78);
static_assert(offsetof(ControlInstance, FileDate) == 82);
static_assert(offsetof(ControlInstance, FileTime) == 86);
static_assert(offsetof(ControlInstance, FileAttr) == 90);
static_assert(offsetof(ControlInstance, FileSize) == 92);
static_assert(offsetof(ControlInstance, FileRead) == 96);
static_assert(offsetof(ControlInstance, FileWritten) == 100);
static_assert(offsetof(ControlInstance, FileNums) == 104);
static_assert(offsetof(ControlInstance, FileListCount) == 106);
static_assert(offsetof(ControlInstance, FileListIndex) == 108);
static_assert(offsetof(ControlInstance, SelectedFiles) == 110);
static_assert(offsetof(ControlInstance, WrongDiskNumber) == 112);
static_assert(offsetof(ControlInstance, FileContinues) == 114);
static_assert(offsetof(ControlInstance, WriteTarget) == 116);
static_assert(offsetof(ControlInstance, CancelFlag) == 118);
static_assert(offsetof(ControlInstance, DoneFlag) == 120);
static_assert(offsetof(ControlInstance, VolumeHandle) == 122);
static_assert(offsetof(ControlInstance, FileHandle) == 124);
static_assert(offsetof(ControlInstance, EntryDate) == 126);
static_assert(offsetof(ControlInstance, EntryTime) == 128);
static_assert(offsetof(ControlInstance, SessionId) == 130);
static_assert(offsetof(ControlInstance, FileListCapacity) == 134);
static_assert(offsetof(ControlInstance, Header) == 136);
static_assert(offsetof(ControlInstance, Buffers) == 276);
static_assert(offsetof(ControlInstance, FileListItems) == 294);

// The control's record, fetched afresh from the host.
inline ControlInstance* Instance(host::ControlHandle control) {
  return static_cast<ControlInstance*>(host::HostGetInstance(control));
}

// Frees the handle in one of the fourteen control-owned string fields and zeroes it; a
// field holding 0 is left alone. field may be unaligned (a field of the packed record,
// &Instance(control)->FilePath): it is accessed bytewise. The field is zeroed before the
// host frees the handle, so the record is not touched after that host call.
void FreeStringProperty(host::StringHandle* field);

// Replaces a control-owned string field (fieldOffset: offsetof(ControlInstance, FileDate))
// with a new host string holding a copy of text (null counts as empty), and frees the old
// handle. The copy is made first, so text may be any text, even the old handle's.
void SetStringProperty(host::ControlHandle control, size_t fieldOffset, const char* text);

// Copies the text of a string handle (empty for 0) into buffer, so that it survives the
// next host call. False, with buffer empty, when it needs more than size - 1 bytes: a cut
// path would name another file. False, with buffer untouched, when size is 0.
bool CopyStringText(host::StringHandle string, char* buffer, size_t size);
// The same for a counted string.
bool CopyCountedStringText(host::CountedString string, char* buffer, size_t size);

// Frees the fourteen control-owned string properties in record order and zeroes them.
void FreeOwnedStringProperties(host::ControlHandle control);

// What the destroy message releases: the file list, then the fourteen string handles in
// record order. BackupStartPath is the host's.
void ReleaseControlInstance(host::ControlHandle control);

}  // namespace keepsake
