// keepsake.h: the numbers of the KEEPSAKE control, for the control itself and for every
// application that embeds it.
//
// An application drives the control through the host by property and event names; what
// those names carry is stated here once: the Action codes and the Result that a run
// leaves, the error numbers (the ErrIndex of ErrorQuery) and prompt numbers with their box
// types and what each concerns, how a number and a Language make a string-table number,
// the texts of dates and times, the limits of one set, the events by index, and the
// property names and indexes of the model's table, all generated from the row lists below.
//
// Nothing here needs the control's insides, the host or the platform: the header uses the
// standard library only and every definition is constexpr or inline.
#pragma once

#include <cstdint>
#include <cstdio>

namespace keepsake {

// ---- Actions and results -------------------------------------------------------------

inline constexpr int16_t kActionNone = 0;
inline constexpr int16_t kActionBackup = 1;
inline constexpr int16_t kActionRestoreAll = 2;
inline constexpr int16_t kActionRestoreSelected = 3;
inline constexpr int16_t kActionReadCatalogue = 4;

inline constexpr int16_t kResultDone = -1;          // a backup or restore completed
inline constexpr int16_t kResultCatalogueRead = 1;  // Action 4 read the catalogue
inline constexpr int16_t kResultNotDone = 0;

// ---- Messages ------------------------------------------------------------------------

// Box types of the messages; the answers (Yes 6, No 7, OK 1, Cancel 2) are the host's.
inline constexpr uint16_t kBoxPlain = 0;
inline constexpr uint16_t kBoxOkCancel = 1;
inline constexpr uint16_t kBoxYesNoCancel = 3;
inline constexpr uint16_t kBoxYesNo = 4;

inline constexpr int16_t kAnswerOk = 1;
inline constexpr int16_t kAnswerCancel = 2;
inline constexpr int16_t kAnswerYes = 6;
inline constexpr int16_t kAnswerNo = 7;

// What a message is about, so that an application can name it: the volume on the disk
// (DiskNumber, else WrongDiskNumber), the file (FilePath), both, or the file-list entry
// at FileListIndex.
enum class Concerns : uint8_t { Nothing, Volume, File, VolumeAndFile, ListEntry };

// X(number, name, box type, what it concerns): the errors, ErrIndex 1 to 35. 35: a file
// gave other than its looked-up size, so the backup ended without a complete set; it
// concerns the first such file.
#define KEEPSAKE_ERRORS(X)                                       \
  X(1, CreateBackupFile, kBoxPlain, Concerns::Volume)            \
  X(2, OpenBackupFile, kBoxPlain, Concerns::Volume)              \
  X(3, ReadBackupFile, kBoxPlain, Concerns::VolumeAndFile)       \
  X(4, WriteBackupFile, kBoxPlain, Concerns::Volume)             \
  X(5, CloseBackupFile, kBoxPlain, Concerns::Volume)             \
  X(6, DeleteBackupFile, kBoxPlain, Concerns::Volume)            \
  X(7, BackupFileExists, kBoxYesNo, Concerns::Volume)            \
  X(8, BadBackupHandle, kBoxPlain, Concerns::Volume)             \
  X(9, BadBackupDrive, kBoxPlain, Concerns::Volume)              \
  X(10, BackupDriveError, kBoxPlain, Concerns::Volume)           \
  X(11, BackupDiskFull, kBoxPlain, Concerns::Volume)             \
  X(12, BackupDiskNotEmpty, kBoxPlain, Concerns::Volume)         \
  X(13, DiskOfCurrentBackup, kBoxPlain, Concerns::Volume)        \
  X(14, DiskOfOtherBackup, kBoxYesNoCancel, Concerns::Volume)    \
  X(15, DiskOfOtherSession, kBoxPlain, Concerns::Volume)         \
  X(16, NoBackupFile, kBoxPlain, Concerns::Volume)               \
  X(17, FileInfoDiffers, kBoxPlain, Concerns::VolumeAndFile)     \
  X(18, CreateFile, kBoxPlain, Concerns::File)                   \
  X(19, WrongDiskNumber, kBoxPlain, Concerns::Volume)            \
  X(20, ReadFile, kBoxPlain, Concerns::File)                     \
  X(21, WriteFile, kBoxPlain, Concerns::File)                    \
  X(22, CloseFile, kBoxPlain, Concerns::File)                    \
  X(23, DeleteFile, kBoxPlain, Concerns::Nothing)                \
  X(24, FileExists, kBoxYesNoCancel, Concerns::File)             \
  X(25, BadFileHandle, kBoxPlain, Concerns::Nothing)             \
  X(26, BadFileDrive, kBoxPlain, Concerns::Nothing)              \
  X(27, FileDriveError, kBoxPlain, Concerns::Nothing)            \
  X(28, FileDriveFull, kBoxPlain, Concerns::File)                \
  X(29, OpenFile, kBoxPlain, Concerns::File)                     \
  X(30, NoBuffers, kBoxPlain, Concerns::Nothing)                 \
  X(31, OlderVersion, kBoxPlain, Concerns::Volume)               \
  X(32, NewerVersion, kBoxPlain, Concerns::Volume)               \
  X(33, ChecksumError, kBoxPlain, Concerns::VolumeAndFile)       \
  X(34, InitFileList, kBoxPlain, Concerns::ListEntry)           \
  X(35, FileChanged, kBoxPlain, Concerns::ListEntry)

#define KEEPSAKE_ERROR_CONSTANT(number, name, box, concerns) \
  inline constexpr uint16_t kError##name = number;
KEEPSAKE_ERRORS(KEEPSAKE_ERROR_CONSTANT)
#undef KEEPSAKE_ERROR_CONSTANT

inline constexpr uint16_t kFirstError = 1;
inline constexpr uint16_t kLastError = 35;

// The disk prompts: 101 asks for disk DiskNumber ("%u"), 102 for the set's last disk.
inline constexpr uint16_t kPromptNextDisk = 101;
inline constexpr uint16_t kPromptLastDisk = 102;

struct MessageInfo {
  uint16_t box;  // kBoxPlain, kBoxYesNo or kBoxYesNoCancel
  Concerns concerns;
};

// Box type and subject of error `number`; {kBoxPlain, Nothing} for a number that is none.
constexpr MessageInfo ErrorInfo(uint16_t number) {
  switch (number) {
#define KEEPSAKE_ERROR_INFO(number, name, box, concerns) \
  case number:                                           \
    return {box, concerns};
    KEEPSAKE_ERRORS(KEEPSAKE_ERROR_INFO)
#undef KEEPSAKE_ERROR_INFO
    default:
      return {kBoxPlain, Concerns::Nothing};
  }
}

// The string-table number of message `number` in `language` (0 English, 1 German: the
// number plus 1000). Computed in 32 bits; a result outside 0 to 65535 names no string
// and gives 0, so a Language far from 0 and 1 never wraps onto another text.
inline constexpr uint16_t kGermanOffset = 1000;
constexpr uint16_t TextNumber(uint16_t number, int16_t language) {
  int32_t id = int32_t{language} * kGermanOffset + number;
  return id < 0 || id > 0xFFFF ? 0 : static_cast<uint16_t>(id);
}
// Only these texts hold a placeholder: 19 and 101 "%u", 24 "%s".

// ---- Dates and times -----------------------------------------------------------------

// The control shows dates as "MM/DD/YYYY", or "DD.MM.YYYY" when Language is 1, and times
// as "HH:MM:SS", always with leading zeros.
inline constexpr int16_t kLanguageEnglish = 0;
inline constexpr int16_t kLanguageGerman = 1;
inline constexpr char kDateFormatEnglish[] = "%02u/%02u/%04u";  // month, day, year
inline constexpr char kDateFormatGerman[] = "%02u.%02u.%04u";   // day, month, year
inline constexpr char kTimeFormat[] = "%02u:%02u:%02u";         // hour, minute, second

// The DOS packed date of a date text in the control's form for `language`; false for a
// text that is not one, or a year before 1980 or after 2107.
inline bool DosDateFromText(const char* text, int16_t language, uint16_t* date) {
  unsigned first = 0, second = 0, year = 0;
  bool german = language == kLanguageGerman;
  if (std::sscanf(text, german ? "%2u.%2u.%4u" : "%2u/%2u/%4u", &first, &second, &year) != 3)
    return false;
  unsigned day = german ? first : second;
  unsigned month = german ? second : first;
  if (year < 1980 || year > 2107 || day < 1 || day > 31 || month < 1 || month > 12) return false;
  *date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  return true;
}

// The DOS packed time of a time text "HH:MM:SS" (seconds kept in 2-second steps).
inline bool DosTimeFromText(const char* text, uint16_t* time) {
  unsigned hour = 0, minute = 0, second = 0;
  if (std::sscanf(text, "%2u:%2u:%2u", &hour, &minute, &second) != 3) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  *time = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
  return true;
}

// ---- Limits of one set -----------------------------------------------------------------

inline constexpr uint16_t kMaxFiles = 16300;        // entries of the file list
inline constexpr uint16_t kMaxStoredPath = 127;     // bytes of a stored path
inline constexpr int16_t kMaxVolumes = 999;         // a volume's extension has three digits
inline constexpr uint64_t kMaxSetBytes = 0xFFFFFFFFull;  // BackupSize counts in 32 bits
// The format's own sizes, restated for applications that see neither the format nor the
// codec; the control is built only while they agree.
inline constexpr uint16_t kBlockBytes = 16384;         // source bytes of one data block
inline constexpr uint16_t kVolumeHeaderBytes = 140;    // the header at the start of a volume
inline constexpr uint16_t kCatalogueEntryBytes = 152;  // one entry of the catalogue
// A volume is begun, and a block written, only with at least this many bytes free;
// the catalogue needs its own size beyond it.
inline constexpr int32_t kFreeSpaceMargin = 32767;

// Whether the catalogue of `files` entries goes onto a disk with `freeBytes` free: its
// entries and the margin beyond them.
constexpr bool CatalogueFitsDisk(uint64_t freeBytes, uint64_t files) {
  return freeBytes >= files * kCatalogueEntryBytes + kFreeSpaceMargin;
}

// ---- Events ----------------------------------------------------------------------------

// X(index, name): the eight events in the order of the model's event list.
#define KEEPSAKE_EVENTS(X) \
  X(0, ErrorQuery)         \
  X(1, CheckUser)          \
  X(2, GetUser)            \
  X(3, Progress)           \
  X(4, GetNextDisk)        \
  X(5, GetLastDisk)        \
  X(6, GetDestination)     \
  X(7, EditRestoreList)

#define KEEPSAKE_EVENT_CONSTANT(index, name) inline constexpr uint16_t kEvent##name = index;
KEEPSAKE_EVENTS(KEEPSAKE_EVENT_CONSTANT)
#undef KEEPSAKE_EVENT_CONSTANT
inline constexpr uint16_t kEventCount = 8;

// ---- Properties --------------------------------------------------------------------------

// The control's own properties in the order of the model's property table, behind the
// host's six standard ones (Name, Index, Parent, Tag, Left, Top). R(name, kind, type) is
// a property kept in the instance record at the field of the same name; L(name, kind,
// type) an element of the file list. Kinds: WriteMessage (the write runs the control),
// Setting (saved with the form), ReadOnly (a run's output), ListRead, ListWrite. Types:
// String, Integer, Long, Boolean, Enum.
#define KEEPSAKE_PROPERTIES(R, L)               \
  R(Action, WriteMessage, Integer)              \
  R(QueryOverwrite, Setting, Boolean)           \
  R(IgnoreTimestamp, Setting, Boolean)          \
  R(Language, Setting, Enum)                    \
  R(DefaultEvents, Setting, Boolean)            \
  R(DiskNumber, ReadOnly, Integer)              \
  R(FreeSpace, ReadOnly, Long)                  \
  R(Result, ReadOnly, Integer)                  \
  R(BackupStartPath, Setting, String)           \
  R(BackupPath, ReadOnly, String)               \
  R(BackupDrive, ReadOnly, String)              \
  R(BackupDir, ReadOnly, String)                \
  R(BackupName, ReadOnly, String)               \
  R(BackupExt, ReadOnly, String)                \
  R(BackupDate, ReadOnly, String)               \
  R(BackupTime, ReadOnly, String)               \
  R(BackupSize, ReadOnly, Long)                 \
  R(BackupRead, ReadOnly, Long)                 \
  R(BackupWritten, ReadOnly, Long)              \
  R(FilePath, ReadOnly, String)                 \
  R(FileDrive, ReadOnly, String)                \
  R(FileDir, ReadOnly, String)                  \
  R(FileName, ReadOnly, String)                 \
  R(FileExt, ReadOnly, String)                  \
  R(FileDate, ReadOnly, String)                 \
  R(FileTime, ReadOnly, String)                 \
  R(FileAttr, ReadOnly, Integer)                \
  R(FileSize, ReadOnly, Long)                   \
  R(FileRead, ReadOnly, Long)                   \
  R(FileWritten, ReadOnly, Long)                \
  R(FileNums, ReadOnly, Integer)                \
  R(FileListCount, ReadOnly, Integer)           \
  R(FileListIndex, ReadOnly, Integer)           \
  R(SelectedFiles, ReadOnly, Integer)           \
  R(WrongDiskNumber, ReadOnly, Integer)         \
  L(FileListPath, ListRead, String)             \
  L(FileListDate, ListRead, String)             \
  L(FileListTime, ListRead, String)             \
  L(FileListSize, ListRead, Long)               \
  L(FileListAttribut, ListRead, Integer)        \
  L(FileListCompressedSize, ListRead, Long)     \
  L(FileListDiskNumber, ListRead, Integer)      \
  L(FileListRestore, ListWrite, Boolean)

inline constexpr uint16_t kStandardPropertyCount = 6;

// kPropAction = 6 ... kPropFileListRestore = 48: positions in the model's property list.
enum PropertyIndex : uint16_t {
  kPropLastStandard = kStandardPropertyCount - 1,
#define KEEPSAKE_PROPERTY_INDEX(name, kind, type) kProp##name,
  KEEPSAKE_PROPERTIES(KEEPSAKE_PROPERTY_INDEX, KEEPSAKE_PROPERTY_INDEX)
#undef KEEPSAKE_PROPERTY_INDEX
  kPropertyCount
};
static_assert(kPropAction == 6 && kPropFileListRestore == 48 && kPropertyCount == 49);

// The control's own property names, by index - kStandardPropertyCount.
inline constexpr const char* kPropertyNames[] = {
#define KEEPSAKE_PROPERTY_NAME(name, kind, type) #name,
    KEEPSAKE_PROPERTIES(KEEPSAKE_PROPERTY_NAME, KEEPSAKE_PROPERTY_NAME)
#undef KEEPSAKE_PROPERTY_NAME
};

}  // namespace keepsake
