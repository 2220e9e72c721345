// procedure.cpp: the control procedure: window size and paint, the property and method
// messages, and the Action dispatch into the engines.
#include "control/procedure.h"

#include "backup/backup.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "control/model.h"
#include "control/module_state.h"
#include "platform/platform.h"
#include "restore/restore.h"

namespace keepsake {

// Runs action 1 to 4 with Action as the busy mark; a second run is refused while one is on.
static int32_t DispatchAction(host::ControlHandle control, host::LongParam value) {
  // Only the low 16 bits count, read as signed: 0x00010002 is action 2, and 0xFFFF becomes -1,
  // which the range test refuses.
  int16_t action = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  if (action < kActionBackup || action > kActionReadCatalogue) return host::kErrInvalidPropertyValue;
  if (Instance(control)->Action != kActionNone) return host::kErrIllegalFunctionCall;
  // Set before the engine starts, because its events can run application code that writes Action
  // or calls AddItem or Clear again; those calls find a non-zero Action and are refused.
  Instance(control)->Action = action;
  switch (action) {
    case kActionBackup:
      RunBackup(control);
      break;
    case kActionRestoreAll:
      RestoreAll(control);
      break;
    // The range test leaves only 3 and 4 for this branch. The call passes just the control, so
    // which of the two was asked for stands in Action.
    default:
      RestoreFromCatalogue(control);
      break;
  }
  // The record is fetched anew, since application code may have run meanwhile. Without this reset,
  // every later action would be refused as busy.
  Instance(control)->Action = kActionNone;
  return 0;
}

static int32_t AddItem(host::ControlHandle control, host::WindowHandle window, uint16_t word,
                       host::LongParam value) {
  if (Instance(control)->Action != kActionNone) return host::kErrIllegalFunctionCall;
  auto* arguments = reinterpret_cast<host::ArgumentBlock*>(value);
  if (arguments->slots[0] != 2) {
    return host::HostDefaultProc(control, window, host::kMsgMethod, word, value);
  }
  int32_t item = arguments->slots[1];
  // The result is kept until the argument is unlocked, so a failed add unlocks it too.
  int32_t result = AddFileEntry(control, host::HostLockArgument(item));
  host::HostUnlockArgument(item);
  return result;
}

static void KeepBitmapSize(host::WindowHandle window) {
  const ModuleState& module = Module();
  platform::SetWindowPos(window, 0, 0, 0, module.BitmapWidth, module.BitmapHeight,
                         platform::kSwpNoMove | platform::kSwpNoZOrder);
}

// Needs the file-list properties to stay one unbroken run in the property list, both ends
// included.
static bool IsFileListProperty(uint16_t index) {
  return index >= kPropFileListPath && index <= kPropFileListRestore;
}

}  // namespace keepsake

using namespace keepsake;

// A case that breaks still ends in HostDefaultProc, after the control's own work; a case that
// returns keeps the message from the host.
extern "C" int32_t KEEPSAKECTLPROC(host::ControlHandle control, host::WindowHandle window,
                                   uint16_t message, uint16_t word, host::LongParam value) {
  switch (message) {
    case host::kMsgDestroy:
      ReleaseControlInstance(control);
      break;
    case host::kMsgSize:
      KeepBitmapSize(window);
      break;
    case host::kMsgPaint:
      PaintDesignBitmap(window);
      break;
    case host::kMsgNcCreate:
      Instance(control)->QueryOverwrite = 1;
      break;
    case host::kMsgGetProperty:
      if (IsFileListProperty(word)) {
        return GetFileListProperty(control, word,
                                   reinterpret_cast<host::PropertyDataBlock*>(value));
      }
      break;
    case host::kMsgSetProperty:
      if (word == kPropAction) return DispatchAction(control, value);
      if (word == kPropFileListRestore) {
        // DispatchAction holds this value only while RestoreFromCatalogue runs, so the write can
        // succeed only from code run during that call, such as an event handler.
        if (Instance(control)->Action != kActionRestoreSelected) return host::kErrIllegalFunctionCall;
        return SetFileListRestore(control, word,
                                  reinterpret_cast<host::PropertyDataBlock*>(value));
      }
      break;
    case host::kMsgMethod:
      if (word == host::kMethodAddItem) return AddItem(control, window, word, value);
      if (word == host::kMethodClear) {
        // A handler can get here in the middle of a run, when the engine may still need the list.
        if (Instance(control)->Action != kActionNone) return host::kErrIllegalFunctionCall;
        ClearFileList(control);
        return 0;
      }
      break;
    default:
      break;
  }
  return host::HostDefaultProc(control, window, message, word, value);
}
