// probe.cpp: the test control (see probe.h).
#include "tests/host/probe.h"

#include <cstddef>
#include <cstring>

#include "host/host.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/resources.h"

// Implements the PROBE control that the host tests drive, and logs what the host sends it. Loading
// hands the host five entry functions; the init entry registers kModel, which ties together the
// procedure, the record size, the properties and the events. From then on the host calls
// ProbeProc, which logs the message first, handles the few cases the tests need and passes the
// rest to the host's default processing. Per-control state lives in a ProbeRecord reached through
// the control handle, while probeLog is shared by every probe in the program.
ProbeLog probeLog;

#pragma pack(push, 1)
// Packed to one byte, so the fields follow each other without gaps: mode 0, flag 2, colour 4,
// count 6, caption 10, status 14, hidden 18, items 20, limit 36, level 38, runOnly 40, 42 bytes in
// all. The property tests use these offsets as plain numbers, so moving a field means changing
// them too.
struct ProbeRecord {
  int16_t mode;
  int16_t flag;
  int16_t colour;
  int32_t count;
  host::StringHandle caption;
  host::StringHandle status;
  int16_t hidden;
  host::StringHandle items[4];
  int16_t limit;
  int16_t level;
  int16_t runOnly;
};
#pragma pack(pop)

namespace {

using host::PropertyInfo;

// Property entries hold the offset in 8 bits. The largest here is 40; a field beyond 255 would
// lose its high bits without a warning.
constexpr uint8_t Offset(size_t offset) { return static_cast<uint8_t>(offset); }

// Writes come to ProbeProc as a message first, and the value reaches the record through SetMode or
// the default processing.
const PropertyInfo kMode{"Mode", 0x2602, Offset(offsetof(ProbeRecord, mode)), 0, 0, nullptr, 0};
const PropertyInfo kFlag{"Flag", 0x2204, Offset(offsetof(ProbeRecord, flag)), 0, 0, nullptr, 0};
// An octal escape takes at most three digits, so \000 ends one entry and the 1 or 2 after it
// begins the next. The bound of 3 matches the three entries, making 0 to 2 the legal values.
const PropertyInfo kColour{"Colour", 0x2206, Offset(offsetof(ProbeRecord, colour)), 0, 0,
                           "0 - Red\0001 - Green\0002 - Blue\0", 3};
const PropertyInfo kCount{"Count", 0x3803, Offset(offsetof(ProbeRecord, count)), 0, 0, nullptr, 0};
const PropertyInfo kCaption{"Caption", 0x2201, Offset(offsetof(ProbeRecord, caption)), 0, 0,
                            nullptr, 0};
// The host reads this handle but doesn't store into it, so the control makes the string and has to
// free it.
const PropertyInfo kStatus{"Status", 0x2001, Offset(offsetof(ProbeRecord, status)), 0, 0, nullptr,
                           0};
const PropertyInfo kHidden{"Hidden", 0x0202, Offset(offsetof(ProbeRecord, hidden)), 0, 0, nullptr,
                           0};
// The offset of 0 isn't used for Items or Numbers, since ProbeProc answers for their elements
// itself.
const PropertyInfo kItems{"Items", 0x4501, 0, 0, 0, nullptr, 0};
const PropertyInfo kNumbers{"Numbers", 0x4102, 0, 0, 0, nullptr, 0};
const PropertyInfo kLimit{"Limit", 0x3202, Offset(offsetof(ProbeRecord, limit)), 0, 0, nullptr, 0};
const PropertyInfo kLevel{"Level", 0x4202, Offset(offsetof(ProbeRecord, level)), 0, 0, nullptr, 0};
const PropertyInfo kRunOnly{"RunOnly", 0x2A02, Offset(offsetof(ProbeRecord, runOnly)), 0, 0,
                            nullptr, 0};
// Shares its offset with RunOnly on purpose: bytes 40 and 41 end the record, which lets a test
// check access right at the edge.
const PropertyInfo kTail{"Tail", 0x4602, Offset(offsetof(ProbeRecord, runOnly)), 0, 0, nullptr,
                         0};

// These two must match the positions in kProperties, counted from 0 with the three standard
// entries included. Inserting a property before them shifts the numbers, and also the 3 that
// ProbeProc tests for Mode.
constexpr uint16_t kItemsIndex = 10;
constexpr uint16_t kNumbersIndex = 11;

// The position in this list is the property index the host sends in the message word. The 0 ends
// the list.
const host::PropertyListEntry kProperties[] = {
    host::kStdName,
    host::kStdTag,
    host::kStdLeft,
    reinterpret_cast<host::PropertyListEntry>(&kMode),
    reinterpret_cast<host::PropertyListEntry>(&kFlag),
    reinterpret_cast<host::PropertyListEntry>(&kColour),
    reinterpret_cast<host::PropertyListEntry>(&kCount),
    reinterpret_cast<host::PropertyListEntry>(&kCaption),
    reinterpret_cast<host::PropertyListEntry>(&kStatus),
    reinterpret_cast<host::PropertyListEntry>(&kHidden),
    reinterpret_cast<host::PropertyListEntry>(&kItems),
    reinterpret_cast<host::PropertyListEntry>(&kNumbers),
    reinterpret_cast<host::PropertyListEntry>(&kLimit),
    reinterpret_cast<host::PropertyListEntry>(&kLevel),
    reinterpret_cast<host::PropertyListEntry>(&kRunOnly),
    reinterpret_cast<host::PropertyListEntry>(&kTail),
    0};

// Types stand in the declared order, Number first, while the slots in Ask run the other way.
const uint16_t kAskTypes[] = {host::kParamInteger, host::kParamDouble, host::kParamString,
                              host::kParamInteger};
const host::EventInfo kAsk{"Ask", 4, 8, kAskTypes,
                           "Number as Integer, Ratio as Double, Text as String, Cancel as Integer",
                           0};
const host::EventInfo kPing{"Ping", 0, 0, nullptr, "", 0};
// The position here is the event number given to HostFireEvent, so Ask is 0 and Ping is 1. The
// null pointer ends the list.
const host::EventInfo* const kEvents[] = {&kAsk, &kPing, nullptr};

int32_t ProbeProc(host::ControlHandle control, host::WindowHandle window, uint16_t message,
                  uint16_t word, host::LongParam value);

// The record size given here is what the host allocates and fills with zeros. A handle of 0 can
// therefore mean "no string" from the start.
const host::ControlModel kModel{0x0300, 0, ProbeProc, 3, 0x40800000, sizeof(ProbeRecord), 0,
                                "Probe", "PROBE", nullptr, kProperties, kEvents, 3, 0, 3, 1};
const host::ControlModel* const kModels[] = {&kModel, nullptr};
const host::ModelInfo kInfo{0x0300, kModels};

// Set by the LibMain entry and needed by the init entry, so LibMain has to run first.
uint16_t moduleInstance = 0;

// Needs a live control. The host gives null for a closed one, and the callers here use the result
// without testing it.
ProbeRecord* Record(host::ControlHandle control) {
  return static_cast<ProbeRecord*>(host::HostGetInstance(control));
}

// For a handle 0x00120003 this gives 0x0012, the form that strings made by the control are counted
// for.
uint16_t Segment(host::ControlHandle control) { return static_cast<uint16_t>(control >> 16); }

// Fires Ask with Number 5, Ratio 0.5, Text "hello", Cancel 0 and keeps what came back.
void Ask(host::ControlHandle control, bool freeTwice) {
  int16_t number = 5;
  double ratio = 0.5;
  int16_t cancel = 0;
  const char hello[] = "hello";
  // The slots run from the last parameter to the first. Numbers are passed by address so a handler
  // can change them, while the text is passed as the handle itself.
  host::EventSlot slots[4] = {
      reinterpret_cast<host::EventSlot>(&cancel),
      host::HostCreateCountedString(hello, 5),
      reinterpret_cast<host::EventSlot>(&ratio),
      reinterpret_cast<host::EventSlot>(&number),
  };
  host::HostFireEvent(control, 0, slots);
  probeLog.number = number;
  probeLog.ratio = ratio;
  probeLog.cancel = cancel;
  // Taken from the slot again, because a handler that sets Text leaves a new handle there and the
  // host has freed the old one.
  auto text = static_cast<host::CountedString>(slots[1]);
  uint16_t length = 0;
  const char* bytes = static_cast<const char*>(host::HostCountedStringData(text, &length));
  // Copied by length, so a zero byte inside the text would not cut it short.
  probeLog.text.assign(bytes, length);
  // Whatever handle came back belongs to the control now and would count as a leak if kept.
  host::HostFreeCountedString(text);
  // Mode 6 asks for this second free so that the host's double-free report can be tested.
  if (freeTwice) host::HostFreeCountedString(text);
}

// Acts on the value being written to Mode. A returned error code refuses the write; otherwise the
// default processing at the end stores the value.
int32_t SetMode(host::ControlHandle control, host::WindowHandle window, uint16_t word,
                host::LongParam value) {
  switch (value) {
    case 1:
    case 6:
      // Stored before the event, so a handler that reads Mode sees the new value and not the
      // previous one.
      Record(control)->mode = static_cast<int16_t>(value);
      Ask(control, value == 6);
      probeLog.modeDuringEvent = Record(control)->mode;
      break;
    case 2: {
      host::StringHandle status = host::HostCreateString(Segment(control), "ready");
      // Frees the string of an earlier write of 2. Without this, each further one would leave a
      // string behind.
      if (Record(control)->status != 0) host::HostFreeString(Record(control)->status);
      Record(control)->status = status;
      break;
    }
    case 3:
      // Drops the handle on purpose, so the form has one leaked string to report when it closes.
      host::HostCreateString(Segment(control), "forgotten");
      break;
    case 4:
      // Returning here skips the default processing, so the record keeps its former Mode.
      return host::kErrIllegalFunctionCall;
    default:
      break;
  }
  return host::HostDefaultProc(control, window, host::kMsgSetProperty, word, value);
}

int32_t GetProperty(host::ControlHandle control, uint16_t word, host::PropertyDataBlock* block) {
  // Uses the low 16 bits without sign, so -1 becomes 65535 and fails the bound check below.
  uint16_t element = static_cast<uint16_t>(block->index);
  if (word == kItemsIndex) {
    if (element >= 4) return host::kErrInvalidArrayIndex;
    host::StringHandle item = Record(control)->items[element];
    const char* text = item == 0 ? "" : host::HostStringText(item);
    // Hands out a fresh copy, because the host frees the handle it receives. Giving it the
    // record's own handle would leave a freed one in the record.
    block->data = static_cast<int32_t>(host::HostCreateString(Segment(control), text));
    return 0;
  }
  if (element >= 8) return host::kErrInvalidArrayIndex;
  // Element 3 gives 30 and element 7, the last one, gives 70.
  block->data = element * 10;
  return 0;
}

int32_t SetItem(host::ControlHandle control, const host::PropertyDataBlock* block) {
  uint16_t element = static_cast<uint16_t>(block->index);
  if (element >= 4) return host::kErrInvalidArrayIndex;
  const char* text = host::HostStringText(static_cast<host::StringHandle>(block->data));
  // The handle in the block is only lent by the host, so the element gets a copy of its own. The
  // copy is made before the old element is freed.
  host::StringHandle copy = host::HostCreateString(Segment(control), text);
  if (Record(control)->items[element] != 0) host::HostFreeString(Record(control)->items[element]);
  Record(control)->items[element] = copy;
  return 0;
}

int32_t AddItem(host::ControlHandle control, const host::ArgumentBlock* block) {
  probeLog.argCount = block->slots[0];
  // With a count of 2 there is no index slot to read, so 0 is recorded.
  probeLog.argIndex = block->slots[0] == 3 ? block->slots[2] : 0;
  // Copied into the log before the unlock, and the code below works from that copy.
  probeLog.argItem = host::HostLockArgument(block->slots[1]);
  host::HostUnlockArgument(block->slots[1]);
  // Leaves before the loop, so a refused item takes up no element.
  if (probeLog.argItem == "fail7") return host::kErrOutOfMemory;
  // The item goes into the first free Items element.
  for (host::StringHandle& item : Record(control)->items) {
    if (item == 0) {
      item = host::HostCreateString(Segment(control), probeLog.argItem.c_str());
      break;
    }
  }
  return 0;
}

// Frees the strings the control made itself. Caption is left alone because the host owns that
// handle and frees it.
void Destroy(host::ControlHandle control) {
  for (host::StringHandle& item : Record(control)->items) {
    if (item != 0) host::HostFreeString(item);
    item = 0;
  }
  if (Record(control)->status != 0) host::HostFreeString(Record(control)->status);
  Record(control)->status = 0;
}

// Receives every message for a probe. A direct return means the probe has dealt with the message,
// and a break lets the default processing have it as well.
int32_t ProbeProc(host::ControlHandle control, host::WindowHandle window, uint16_t message,
                  uint16_t word, host::LongParam value) {
  // Logged before handling, so messages caused while handling this one come after it. For blocks
  // the value is just an address and must not be followed later.
  probeLog.messages.push_back({message, word, static_cast<int64_t>(value)});
  switch (message) {
    case host::kMsgDestroy:
      Destroy(control);
      break;
    case host::kMsgSize:
      // Forces 20 x 10 whatever size was asked for. The flags keep position and stacking, so the
      // zeros passed for them don't count.
      platform::SetWindowPos(window, 0, 0, 0, 20, 10, platform::kSwpNoMove | platform::kSwpNoZOrder);
      break;
    case host::kMsgSetProperty:
      if (word == 3) return SetMode(control, window, word, value);
      if (word == kItemsIndex) {
        return SetItem(control, reinterpret_cast<const host::PropertyDataBlock*>(value));
      }
      break;
    case host::kMsgGetProperty:
      // Other properties read by message, such as Level and Tail, fall through to the default,
      // which reads the record.
      if (word == kItemsIndex || word == kNumbersIndex) {
        return GetProperty(control, word, reinterpret_cast<host::PropertyDataBlock*>(value));
      }
      break;
    case host::kMsgMethod:
      if (word == host::kMethodAddItem) {
        return AddItem(control, reinterpret_cast<const host::ArgumentBlock*>(value));
      }
      if (word == host::kMethodClear && !probeLog.passClear) return 0;
      break;
    default:
      break;
  }
  return host::HostDefaultProc(control, window, message, word, value);
}

int ProbeLibMain(uint16_t instance) {
  moduleInstance = instance;
  return 1;
}
int ProbeWep(int) {
  ++probeLog.wepCalls;
  return 1;
}
const host::ModelInfo* ProbeModelInfo(uint16_t) { return &kInfo; }
int ProbeInit(uint16_t version, int runtime) {
  ++probeLog.initCalls;
  probeLog.runtimeFlag = runtime;
  // Another version makes init fail without registering the class.
  return version == 0x0300 && host::HostRegisterModel(moduleInstance, &kModel);
}
void ProbeTerm() { ++probeLog.termCalls; }

const platform::ModuleResources kResources{nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

host::LibraryEntries ProbeEntries() {
  return {ProbeLibMain, ProbeWep, ProbeModelInfo, ProbeInit, ProbeTerm};
}

const platform::ModuleResources* ProbeResources() { return &kResources; }

host::Library& LoadProbe(host::Application& app) {
  // Cleared before loading, because loading itself raises the init count and sets the runtime
  // flag. Doing it afterwards would wipe both.
  probeLog = ProbeLog();
  return app.LoadLinkedLibrary(ProbeEntries(), ProbeResources());
}
