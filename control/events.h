// events.h: the control's eight events, its error messages and disk prompts.
//
// ReportError and PromptForDisk are the only way a run reports a failure, asks a question
// or asks for a disk. Each builds its text from the module's string table in the control's
// Language (string 1000 * Language + number; English 0, German 1) and then either shows the
// control's own message box (DefaultEvents non-zero) or raises ErrorQuery, GetNextDisk or
// GetLastDisk (DefaultEvents 0) and takes the application's answer. Both can run the
// application's code: the caller fetches its instance record again afterwards.
//
// Texts: a string is loaded into 100 bytes (at most 99 used, never splitting a UTF-8
// character). A number that cannot be loaded (a Language other than 0 and 1) gives
// kResourceLoadError and no placeholder is filled. Only 19 (WrongDiskNumber for "%u"),
// 24 (the text of FilePath for "%s") and 101 (DiskNumber for "%u") are formatted. The
// finished text is at most 199 bytes; for 24 a FilePath too long for that is cut in its
// middle ("C:\DATA\FIRS...LAST\NAME.EXT", never inside a UTF-8 character), so that the
// start of the path, the file's name and the question remain.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/model.h"

namespace keepsake {

// Event indexes, the position of each event in the model's event list.
inline constexpr uint16_t kEventErrorQuery = 0;
inline constexpr uint16_t kEventCheckUser = 1;
inline constexpr uint16_t kEventGetUser = 2;
inline constexpr uint16_t kEventProgress = 3;
inline constexpr uint16_t kEventGetNextDisk = 4;
inline constexpr uint16_t kEventGetLastDisk = 5;
inline constexpr uint16_t kEventGetDestination = 6;
inline constexpr uint16_t kEventEditRestoreList = 7;
inline constexpr uint16_t kEventCount = 8;

// The event table: name, parameter count, words (two per parameter), type codes and
// parameter text of each event, by index.
extern const host::EventInfo kEvents[kEventCount];
// The same records as the model's event list: kEventCount addresses, then nullptr.
extern const host::EventInfo* const kEventList[kEventCount + 1];

// Error numbers: ErrIndex of ErrorQuery, and the string numbers of the English texts.
inline constexpr uint16_t kErrorCreateBackupFile = 1;
inline constexpr uint16_t kErrorOpenBackupFile = 2;
inline constexpr uint16_t kErrorReadBackupFile = 3;
inline constexpr uint16_t kErrorWriteBackupFile = 4;
inline constexpr uint16_t kErrorCloseBackupFile = 5;
inline constexpr uint16_t kErrorDeleteBackupFile = 6;
inline constexpr uint16_t kErrorBackupFileExists = 7;  // question, box 4
inline constexpr uint16_t kErrorBadBackupHandle = 8;
inline constexpr uint16_t kErrorBadBackupDrive = 9;
inline constexpr uint16_t kErrorBackupDriveError = 10;
inline constexpr uint16_t kErrorBackupDiskFull = 11;
inline constexpr uint16_t kErrorBackupDiskNotEmpty = 12;
inline constexpr uint16_t kErrorDiskOfCurrentBackup = 13;
inline constexpr uint16_t kErrorDiskOfOtherBackup = 14;  // question, box 3
inline constexpr uint16_t kErrorDiskOfOtherSession = 15;
inline constexpr uint16_t kErrorNoBackupFile = 16;
inline constexpr uint16_t kErrorFileInfoDiffers = 17;
inline constexpr uint16_t kErrorCreateFile = 18;
inline constexpr uint16_t kErrorWrongDiskNumber = 19;  // shows WrongDiskNumber
inline constexpr uint16_t kErrorReadFile = 20;
inline constexpr uint16_t kErrorWriteFile = 21;
inline constexpr uint16_t kErrorCloseFile = 22;
inline constexpr uint16_t kErrorDeleteFile = 23;
inline constexpr uint16_t kErrorFileExists = 24;  // question, box 3; shows FilePath
inline constexpr uint16_t kErrorBadFileHandle = 25;
inline constexpr uint16_t kErrorBadFileDrive = 26;
inline constexpr uint16_t kErrorFileDriveError = 27;
inline constexpr uint16_t kErrorFileDriveFull = 28;
inline constexpr uint16_t kErrorOpenFile = 29;
inline constexpr uint16_t kErrorNoBuffers = 30;
inline constexpr uint16_t kErrorOlderVersion = 31;
inline constexpr uint16_t kErrorNewerVersion = 32;
inline constexpr uint16_t kErrorChecksumError = 33;
inline constexpr uint16_t kErrorInitFileList = 34;
// Disk prompts.
inline constexpr uint16_t kPromptNextDisk = 101;  // "Please insert disk %u": DiskNumber
inline constexpr uint16_t kPromptLastDisk = 102;
// German texts have the English number plus this.
inline constexpr uint16_t kGermanOffset = 1000;

// Box types and answers are the platform's: platform::kMbOk (0), kMbYesNoCancel (3),
// kMbYesNo (4); answers kIdOk 1, kIdCancel 2, kIdYes 6, kIdNo 7.
inline constexpr char kBoxCaption[] = "KEEPSAKE";
inline constexpr char kResourceLoadError[] =
    "Internal resource-load-error - Please contact programmer";
inline constexpr int kStringBufferSize = 100;  // a loaded string
inline constexpr int kMessageTextSize = 200;   // a finished text and its terminator

// Reports message (1 to 34) with dosError (0 when none) and boxType (0 plain, 3 Yes/No/
// Cancel, 4 Yes/No), and returns the answer:
// - DefaultEvents non-zero: a message box with no owner, caption "KEEPSAKE", style
//   boxType; the button that closed it.
// - DefaultEvents 0: ErrorQuery with ErrIndex = message, ErrMsg = the text, DosError =
//   dosError and MsgBoxChoice = boxType (slots last parameter first); MsgBoxChoice as the
//   handler left it, so no handler gives boxType back. The counted string is freed after
//   the event. ErrIndex and DosError are copies: what a handler writes there is ignored.
// Never fails.
int16_t ReportError(host::ControlHandle control, uint16_t dosError, uint16_t message,
                    uint16_t boxType);

// Asks for disk DiskNumber (kPromptNextDisk) or for the last disk (kPromptLastDisk), and
// returns 1 to go on, 0 when cancelled:
// - DefaultEvents non-zero: an OK/Cancel box with the prompt's text; 1 only for OK.
// - DefaultEvents 0: GetNextDisk (a copy of DiskNumber, Cancel) or GetLastDisk (Cancel),
//   Cancel starting at 0; 1 when it is still 0. A handler that changes its DiskNumber
//   parameter changes nothing. No handler: 1 at once.
// It only asks; the caller checks the disk afterwards.
int PromptForDisk(host::ControlHandle control, uint16_t prompt);

}  // namespace keepsake
