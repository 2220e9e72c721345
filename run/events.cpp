// events.cpp: the eight events, and error reports and disk prompts as boxes or as events.
#include "run/events.h"

#include <cstring>

#include "format/user_text.h"
#include "run/instance.h"
#include "run/message_text.h"
#include "platform/platform.h"

namespace keepsake {

// The control's box types and answers are the message box service's own.
static_assert(kBoxPlain == platform::kMbOk && kBoxOkCancel == platform::kMbOkCancel &&
              kBoxYesNoCancel == platform::kMbYesNoCancel && kBoxYesNo == platform::kMbYesNo);
// ReportError returns the box's answer unconverted and PromptForDisk compares it with kAnswerOk,
// so a value that differed from the platform's has to stop the build.
static_assert(kAnswerOk == platform::kIdOk && kAnswerCancel == platform::kIdCancel &&
              kAnswerYes == platform::kIdYes && kAnswerNo == platform::kIdNo);

// The slot carries the variable's address, so a handler's write lands straight in the caller's
// local. That local must stay alive until HostFireEvent has returned.
static host::EventSlot AddressSlot(void* value) { return reinterpret_cast<host::EventSlot>(value); }

int16_t RaiseErrorQuery(host::ControlHandle control, uint16_t message, const char* text,
                        uint16_t dosError, uint16_t boxType) {
  int16_t errIndex = static_cast<int16_t>(message);
  int16_t errDos = static_cast<int16_t>(dosError);
  int16_t msgBoxChoice = static_cast<int16_t>(boxType);
  const host::CountedString errMsg =
      host::HostCreateCountedString(text, static_cast<uint16_t>(std::strlen(text)));
  // The text's slot holds the string handle itself, while the other three hold addresses. A
  // handler that replaces the text therefore shows up as a changed slots[2], not as a changed
  // errMsg.
  host::EventSlot slots[4] = {AddressSlot(&msgBoxChoice), AddressSlot(&errDos),
                              static_cast<host::EventSlot>(errMsg), AddressSlot(&errIndex)};
  host::HostFireEvent(control, kEventErrorQuery, slots);
  // The handle in the slot after the event is the one to free (none when the host had no
  // room to make it).
  if (slots[2] != 0) host::HostFreeCountedString(static_cast<host::CountedString>(slots[2]));
  return msgBoxChoice;
}

// CancelFlag is not touched here. The answer goes back through PromptForDisk, and AskForVolume
// sets the flag when that returns 0.
int16_t RaiseGetNextDisk(host::ControlHandle control, int16_t diskNumber) {
  int16_t cancel = 0;
  host::EventSlot slots[2] = {AddressSlot(&cancel), AddressSlot(&diskNumber)};
  host::HostFireEvent(control, kEventGetNextDisk, slots);
  return cancel;
}

int16_t RaiseGetLastDisk(host::ControlHandle control) {
  int16_t cancel = 0;
  host::EventSlot slots[1] = {AddressSlot(&cancel)};
  host::HostFireEvent(control, kEventGetLastDisk, slots);
  return cancel;
}

// The user numbers of Header around an event: copied out before, written back after.
struct UserNumbers {
  // Handlers get the addresses of these copies rather than of the record's fields, because the
  // record has to be fetched again once application code has run.
  int16_t int1, int2;
  double double1, double2;
};

static UserNumbers NumbersOf(const VolumeHeader& header) {
  return {header.Int1, header.Int2, header.Double1, header.Double2};
}

static void StoreNumbers(VolumeHeader& header, const UserNumbers& numbers) {
  header.Int1 = numbers.int1;
  header.Int2 = numbers.int2;
  header.Double1 = numbers.double1;
  header.Double2 = numbers.double2;
}

// Slots of GetUser and CheckUser, last parameter first: Cancel, Str4 ... Str1, Double2,
// Double1, Int2, Int1. The texts are made from Header's fields at their full widths.
static void FireUserEvent(host::ControlHandle control, uint16_t event, UserNumbers* numbers,
                          int16_t* cancel, host::EventSlot slots[9]) {
  slots[0] = AddressSlot(cancel);
  // Creating a string is a host call, so the record is fetched anew for each one instead of being
  // held in a pointer across them. The length is the field's width, not the position of a
  // terminator.
  slots[1] = host::HostCreateCountedString(Instance(control)->Header.Str4, 10);
  slots[2] = host::HostCreateCountedString(Instance(control)->Header.Str3, 10);
  slots[3] = host::HostCreateCountedString(Instance(control)->Header.Str2, 30);
  slots[4] = host::HostCreateCountedString(Instance(control)->Header.Str1, 30);
  slots[5] = AddressSlot(&numbers->double2);
  slots[6] = AddressSlot(&numbers->double1);
  slots[7] = AddressSlot(&numbers->int2);
  slots[8] = AddressSlot(&numbers->int1);
  // Slots 1 to 4 still own their strings on return. The caller must free each one, reading the
  // handle from the slot, since the handler may have put another there.
  host::HostFireEvent(control, event, slots);
}

// Stores the bytes of the counted string in the slot into the header field at fieldOffset,
// cut to its width, and frees the string. The field is reached after the host call.
static void TakeText(host::ControlHandle control, host::EventSlot slot, size_t fieldOffset,
                     uint16_t width) {
  auto string = static_cast<host::CountedString>(slot);
  uint16_t length = 0;
  const char* bytes = static_cast<const char*>(host::HostCountedStringData(string, &length));
  auto* field = reinterpret_cast<uint8_t*>(&Instance(control)->Header) + fieldOffset;
  // When the host gives no data, an empty text of length 0 is stored, so a null pointer never
  // reaches StoreUserText. The copy has to come before the free, which ends the life of the bytes.
  StoreUserText(field, width, bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  host::HostFreeCountedString(string);
}

bool RaiseGetUser(host::ControlHandle control) {
  UserNumbers numbers = NumbersOf(Instance(control)->Header);
  // Starting from CancelFlag keeps an earlier cancel in force: with the flag at 1 and a handler
  // that leaves Cancel alone, the result is false.
  int16_t cancel = Instance(control)->CancelFlag;
  host::EventSlot slots[9];
  FireUserEvent(control, kEventGetUser, &numbers, &cancel, slots);
  // Numbers and texts are stored before the answer is looked at, so a cancelled event still
  // updates Header.
  StoreNumbers(Instance(control)->Header, numbers);
  // The slots run backwards, so Str1 is in slot 4 and Str4 in slot 1. Each width must match the
  // one FireUserEvent used for the same field.
  TakeText(control, slots[4], offsetof(VolumeHeader, Str1), 30);
  TakeText(control, slots[3], offsetof(VolumeHeader, Str2), 30);
  TakeText(control, slots[2], offsetof(VolumeHeader, Str3), 10);
  TakeText(control, slots[1], offsetof(VolumeHeader, Str4), 10);
  Instance(control)->CancelFlag = cancel;
  return cancel == 0;
}

// On false, OpenVolume closes the volume without a message, and the non-zero CancelFlag stored
// here is what ends the loop in AskForVolume.
bool RaiseCheckUser(host::ControlHandle control) {
  UserNumbers numbers = NumbersOf(Instance(control)->Header);
  int16_t cancel = Instance(control)->CancelFlag;
  host::EventSlot slots[9];
  FireUserEvent(control, kEventCheckUser, &numbers, &cancel, slots);
  // The texts are freed unread, so a handler's changes to them do not reach Header, unlike its
  // changes to the numbers.
  for (int text = 1; text <= 4; ++text) {
    host::HostFreeCountedString(static_cast<host::CountedString>(slots[text]));
  }
  StoreNumbers(Instance(control)->Header, numbers);
  Instance(control)->CancelFlag = cancel;
  return cancel == 0;
}

bool RaiseProgress(host::ControlHandle control) {
  int16_t cancel = 0;
  host::EventSlot slots[1] = {AddressSlot(&cancel)};
  host::HostFireEvent(control, kEventProgress, slots);
  // The answer overwrites the flag either way: a CancelFlag of 1 from before becomes 0 when the
  // handler leaves Cancel at 0.
  Instance(control)->CancelFlag = cancel;
  return cancel == 0;
}

bool RaiseGetDestination(host::ControlHandle control, const char* stored, int16_t* skip,
                         char* path, size_t size) {
  int16_t cancel = Instance(control)->CancelFlag;
  *skip = 0;
  host::EventSlot slots[3];
  slots[2] = host::HostCreateCountedString(stored, static_cast<uint16_t>(std::strlen(stored)));
  slots[1] = AddressSlot(skip);
  slots[0] = AddressSlot(&cancel);
  host::HostFireEvent(control, kEventGetDestination, slots);
  Instance(control)->CancelFlag = cancel;
  auto text = static_cast<host::CountedString>(slots[2]);
  // The result tells only whether the path fits. A cancelled or skipped file can still give true,
  // so the caller has to look at CancelFlag and *skip as well. The copy is made while the string
  // still exists.
  bool fits = CopyCountedStringText(text, path, size);
  host::HostFreeCountedString(text);
  return fits;
}

bool RaiseEditRestoreList(host::ControlHandle control) {
  int16_t cancel = 0;
  host::EventSlot slots[1] = {AddressSlot(&cancel)};
  host::HostFireEvent(control, kEventEditRestoreList, slots);
  // Any non-zero answer is stored as 1, so a handler's -1 becomes 1, whereas RaiseProgress stores
  // the value as it came.
  Instance(control)->CancelFlag = cancel != 0 ? 1 : 0;
  return cancel == 0;
}

int16_t ReportError(host::ControlHandle control, uint16_t dosError, uint16_t message) {
  uint16_t boxType = ErrorInfo(message).box;
  char text[kMessageTextSize];
  BuildMessageText(control, message, text);
  // dosError reaches the application only through the event; the message box shows just the text
  // and the buttons of boxType.
  if (Instance(control)->DefaultEvents != 0) {
    return platform::MessageBox(0, text, kBoxCaption, boxType);
  }
  return RaiseErrorQuery(control, message, text, dosError, boxType);
}

int PromptForDisk(host::ControlHandle control, uint16_t prompt) {
  // Only the box needs the finished text. The events carry no text, so nothing is built for them.
  if (Instance(control)->DefaultEvents != 0) {
    char text[kMessageTextSize];
    BuildMessageText(control, prompt, text);
    return platform::MessageBox(0, text, kBoxCaption, kBoxOkCancel) == kAnswerOk
               ? 1
               : 0;
  }
  // Any prompt other than kPromptNextDisk asks for the last disk. DiskNumber must already name the
  // wanted disk, which is why ChangeDisk sets it before asking: with 3 stored there, the event
  // offers 3.
  int16_t cancel = prompt == kPromptNextDisk ? RaiseGetNextDisk(control, Instance(control)->DiskNumber)
                                             : RaiseGetLastDisk(control);
  return cancel == 0 ? 1 : 0;
}

}  // namespace keepsake
