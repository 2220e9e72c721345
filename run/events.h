// events.h: the control's eight events, one typed function each, and the error messages
// and disk prompts built on the first three.
//
// Every Raise function builds the event's parameter block (slots last parameter first, as
// the host reads them), fires the event, and hands back what the application left; each
// can run the application's code, so the caller fetches its instance record again after it.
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

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "keepsake.h"

namespace keepsake {

// Box types and answers are the platform's: platform::kMbOk (0), kMbYesNoCancel (3),
// kMbYesNo (4); answers kIdOk 1, kIdCancel 2, kIdYes 6, kIdNo 7.
inline constexpr char kBoxCaption[] = "KEEPSAKE";
inline constexpr char kResourceLoadError[] =
    "Internal resource-load-error - Please contact programmer";
inline constexpr int kStringBufferSize = 100;  // a loaded string
inline constexpr int kMessageTextSize = 200;   // a finished text and its terminator

// Reports message (1 to 35) with dosError (0 when none) in the message's own box type
// (ErrorInfo: plain, Yes/No/Cancel or Yes/No), and returns the answer:
// - DefaultEvents non-zero: a message box with no owner, caption "KEEPSAKE", style
//   the box type; the button that closed it.
// - DefaultEvents 0: ErrorQuery with ErrIndex = message, ErrMsg = the text, DosError =
//   dosError and MsgBoxChoice = the box type (slots last parameter first); MsgBoxChoice as the
//   handler left it, so no handler gives the box type back. The counted string is freed after
//   the event. ErrIndex and DosError are copies: what a handler writes there is ignored.
// Never fails.
int16_t ReportError(host::ControlHandle control, uint16_t dosError, uint16_t message);

// Asks for disk DiskNumber (kPromptNextDisk) or for the last disk (kPromptLastDisk), and
// returns 1 to go on, 0 when cancelled:
// - DefaultEvents non-zero: an OK/Cancel box with the prompt's text; 1 only for OK.
// - DefaultEvents 0: GetNextDisk (a copy of DiskNumber, Cancel) or GetLastDisk (Cancel),
//   Cancel starting at 0; 1 when it is still 0. A handler that changes its DiskNumber
//   parameter changes nothing. No handler: 1 at once.
// It only asks; the caller checks the disk afterwards.
int PromptForDisk(host::ControlHandle control, uint16_t prompt);

// ---- The events ----------------------------------------------------------------------

// ErrorQuery: ErrIndex, ErrMsg (a counted string freed after the event), DosError,
// MsgBoxChoice; gives MsgBoxChoice as the handler left it.
int16_t RaiseErrorQuery(host::ControlHandle control, uint16_t message, const char* text,
                        uint16_t dosError, uint16_t boxType);
// GetNextDisk with a copy of diskNumber, GetLastDisk: give Cancel (starting at 0).
int16_t RaiseGetNextDisk(host::ControlHandle control, int16_t diskNumber);
int16_t RaiseGetLastDisk(host::ControlHandle control);

// GetUser over the user fields of Header: the numbers as Header holds them, the four
// texts as their full fields (30, 30, 10, 10 bytes); what the handler leaves goes back
// into Header, the texts cut to their widths (StoreUserText). Cancel starts as CancelFlag
// and is stored into it. True unless cancelled.
bool RaiseGetUser(host::ControlHandle control);
// CheckUser with the user fields of Header as read from a volume: the numbers the handler
// leaves go back into Header, the texts are freed; Cancel as for GetUser.
bool RaiseCheckUser(host::ControlHandle control);

// Progress: Cancel starts at 0 and is copied into CancelFlag. True to go on.
bool RaiseProgress(host::ControlHandle control);

// GetDestination with Path = stored, Skip 0 and Cancel starting as CancelFlag (stored back
// into it). *skip gets Skip. The Path the handler left is copied into path (size bytes);
// false when it does not fit, path then empty.
bool RaiseGetDestination(host::ControlHandle control, const char* stored, int16_t* skip,
                         char* path, size_t size);

// EditRestoreList: Cancel starting at 0; CancelFlag = 1 when it was set. True to go on.
bool RaiseEditRestoreList(host::ControlHandle control);

}  // namespace keepsake
