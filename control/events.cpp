// events.cpp: error reports and disk prompts, as message boxes or as events.
#include "control/events.h"

#include <cstring>

#include "control/instance.h"
#include "control/message_text.h"
#include "platform/platform.h"

namespace keepsake {

// Turns a failure or a disk request into an answer, by message box or by event as DefaultEvents
// says. On the event path the slots carry addresses of local variables. A handler writes through
// them while HostFireEvent runs, and the locals are read afterwards. Slots stand in reverse of the
// declared parameters.
static host::EventSlot AddressSlot(int16_t* value) {
  return reinterpret_cast<host::EventSlot>(value);
}

int16_t ReportError(host::ControlHandle control, uint16_t dosError, uint16_t message,
                    uint16_t boxType) {
  char text[kMessageTextSize];
  BuildMessageText(control, message, text);
  if (Instance(control)->DefaultEvents != 0) {
    return platform::MessageBox(0, text, kBoxCaption, boxType);
  }

  int16_t errIndex = static_cast<int16_t>(message);
  int16_t errDos = static_cast<int16_t>(dosError);
  // Starts as the box type, which differs from the button answers of a question: an unanswered
  // Yes/No box gives 4, neither Yes (6) nor No (7).
  int16_t msgBoxChoice = static_cast<int16_t>(boxType);
  const host::CountedString errMsg =
      host::HostCreateCountedString(text, static_cast<uint16_t>(std::strlen(text)));
  host::EventSlot slots[4] = {AddressSlot(&msgBoxChoice), AddressSlot(&errDos),
                              static_cast<host::EventSlot>(errMsg), AddressSlot(&errIndex)};
  host::HostFireEvent(control, kEventErrorQuery, slots);
  // The handle in the slot after the event is the one to free (none when the host had no
  // room to make it).
  if (slots[2] != 0) host::HostFreeCountedString(static_cast<host::CountedString>(slots[2]));
  return msgBoxChoice;
}

int PromptForDisk(host::ControlHandle control, uint16_t prompt) {
  if (Instance(control)->DefaultEvents != 0) {
    char text[kMessageTextSize];
    BuildMessageText(control, prompt, text);
    return platform::MessageBox(0, text, kBoxCaption, platform::kMbOkCancel) == platform::kIdOk
               ? 1
               : 0;
  }

  int16_t cancel = 0;
  if (prompt == kPromptNextDisk) {
    // The event gets the address of this copy, so a handler cannot change the instance's
    // DiskNumber through it.
    int16_t diskNumber = Instance(control)->DiskNumber;
    host::EventSlot slots[2] = {AddressSlot(&cancel), AddressSlot(&diskNumber)};
    host::HostFireEvent(control, kEventGetNextDisk, slots);
  } else {
    host::EventSlot slots[1] = {AddressSlot(&cancel)};
    host::HostFireEvent(control, kEventGetLastDisk, slots);
  }
  // Any non-zero value cancels, so Basic's True (-1) works as well as 1.
  return cancel == 0 ? 1 : 0;
}

}  // namespace keepsake
