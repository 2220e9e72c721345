// message_box.cpp: message boxes answered by the application's handler.
#include "platform/state.h"

namespace platform {

// With nobody to answer, the answer that changes nothing: Cancel, else No, else OK.
static int16_t Unanswered(uint16_t type) {
  switch (type & 0x0F) {
    case kMbOkCancel:
    case kMbYesNoCancel:
    case 5:  // Retry, Cancel
      return kIdCancel;
    case kMbYesNo: return kIdNo;
    case 2: return 3;  // Abort, Retry, Ignore: Abort
    default: return kIdOk;
  }
}

int16_t MessageBox(uint16_t, const char* text, const char* caption, uint16_t type) {
  if (Enter(Service::MessageBox)) return 0;
  // A copy, so the handler may replace itself while it runs.
  MessageBoxHandler handler = Current().messageBox;
  if (!handler) return Unanswered(type);
  return handler(text ? text : "", caption ? caption : "", type);
}

}  // namespace platform
