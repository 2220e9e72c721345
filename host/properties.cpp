// properties.cpp: reads and writes of properties by the application, following each
// property's flags: from or into the record, or as a message to the control procedure.
#include <cstring>
#include <limits>

#include "host/state.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "host/strings.h"

namespace host {
namespace detail {
namespace {

// Carries an application's property read or write to the place where the value lives. SetProperty,
// GetNumber and GetText first resolve the property to an entry of the model's list. Standard
// entries go to the window or the host's own records; the model's own properties have their flags
// tested before the record is touched or a message is sent. A number travels as a 32-bit value and
// a string as a handle in the same 32 bits. Refusals leave as RuntimeError, and those decided here
// come before the first store or message.
struct Resolved {
  int index;
  PropertyListEntry entry;
  const PropertyInfo* info;  // nullptr for a standard property
};

// Searches by position when the property carries an index of 0 or more, otherwise by name.
// Positions count standard entries too, and the position found is the number the control later
// receives as the word of its property message. An index past the end simply runs out of the loop
// and gives kErrPropertyNotFound.
Resolved Resolve(const ControlState& control, const Property& property) {
  std::vector<PropertyListEntry> list = Properties(*control.model);
  for (size_t i = 0; i < list.size(); ++i) {
    PropertyListEntry entry = list[i];
    // A negative entry is a code and not an address, so it must not be cast and read through.
    const PropertyInfo* info = IsStandard(entry) ? nullptr
                                                 : reinterpret_cast<const PropertyInfo*>(entry);
    bool match = property.Index() >= 0
                     ? static_cast<size_t>(property.Index()) == i
                     : SameName(info != nullptr ? info->name : StandardName(entry), property.Name());
    if (!match) continue;
    // A standard code that StandardName does not know counts as not found, even when its position
    // matched: an entry of -3 gets an empty name and ends the search here.
    if (info == nullptr && StandardName(entry)[0] == '\0') break;
    return {static_cast<int>(i), entry, info};
  }
  throw RuntimeError(kErrPropertyNotFound);
}

// Compares only whether an element is given with whether the property is an array. The element's
// value is not judged here; it goes on to the control in the data block.
void CheckElement(const PropertyInfo& info, std::optional<int32_t> element) {
  bool array = (info.flags & kFlagArray) != 0;
  if (array && !element) throw RuntimeError(kErrNeedArrayIndex);
  if (!array && element) throw RuntimeError(kErrInvalidArrayIndex);
}

// A control's non-zero result is itself the error number, so a result of 381 reaches the
// application as RuntimeError 381.
void Check(int32_t result) {
  if (result != 0) throw RuntimeError(result);
}

// The value as the control receives it: 16-bit types range-checked, Boolean as -1 or 0.
int32_t Normalize(const PropertyInfo& info, int32_t value) {
  switch (info.flags & kTypeMask) {
    case kTypeBoolean:
      return value != 0 ? -1 : 0;
    case kTypeEnum:
      // The bound is exclusive: with enumBound 3 the values 0, 1 and 2 pass, while 3 and -1 are
      // refused. A bound of 0 refuses every value.
      if (value < 0 || value >= info.enumBound) throw RuntimeError(kErrInvalidPropertyValue);
      return value;
    case kTypeLong:
      return value;
    // Takes Integer and type codes without a case of their own. 32767 passes and 32768 overflows,
    // so the later narrowing in WriteField cannot change the number.
    default:
      if (value < std::numeric_limits<int16_t>::min() ||
          value > std::numeric_limits<int16_t>::max()) {
        throw RuntimeError(kErrOverflow);
      }
      return value;
  }
}

// Either the value (a number) or the text (a string), as the property's type requires.
void CheckKind(const PropertyInfo& info, const std::string* text) {
  // Has to run before the value is used: once it passes, SetProperty dereferences text for a
  // String and number for other types, which relies on the caller supplying the one that matches.
  bool isString = (info.flags & kTypeMask) == kTypeString;
  if (isString != (text != nullptr)) throw RuntimeError(kErrTypeMismatch);
}

// The text of a string handle that a control handed back, which the host then frees.
std::string TakeString(uint32_t handle) {
  // Handle 0 stands for no string and reads as empty text without a fault.
  if (handle == 0) return "";
  Entry* entry = Use(handle, Kind::String, "get property");
  // The text is copied first because the release empties the entry.
  std::string text = entry == nullptr ? "" : entry->bytes;
  // Freed in the control's name, so a control that hands back one of the host's own handles is
  // reported and that handle stays alive.
  if (entry != nullptr) Release(handle, Kind::String, Owner::Control, CallerPlace());
  return text;
}

// Unlike TakeString, this leaves the handle alive, because the record goes on holding it.
std::string RecordString(ControlState& control, const PropertyInfo& info) {
  uint32_t handle = static_cast<uint32_t>(ReadField(control, info));
  if (handle == 0) return "";
  Entry* entry = Use(handle, Kind::String, info.name);
  return entry == nullptr ? "" : entry->bytes;
}

// ---- standard properties ----------------------------------------------------------------------

bool IsText(PropertyListEntry entry) {
  return entry == kStdName || entry == kStdParent || entry == kStdTag;
}

void SetStandard(ControlState& control, PropertyListEntry entry, std::optional<int32_t> number,
                 const std::string* text) {
  // The type is judged before writability: a number for Parent is a type mismatch, while a text
  // for it falls through to the read-only error.
  if (IsText(entry) != (text != nullptr)) throw RuntimeError(kErrTypeMismatch);
  if (entry == kStdTag) {
    control.tag = *text;
  } else if (entry == kStdName && control.form->mode == Mode::Design) {
    control.name = *text;
  } else if (entry == kStdLeft || entry == kStdTop) {
    platform::WindowRect rect{};
    // The current rectangle is read first so that changing one coordinate keeps the other one and
    // the size.
    platform::GetWindowRect(control.window, &rect);
    int32_t value = *number;
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
      throw RuntimeError(kErrOverflow);
    }
    (entry == kStdLeft ? rect.x : rect.y) = static_cast<int16_t>(value);
    // With kSwpNoZOrder the 0 passed as the window to insert after is ignored, and the control
    // keeps its place in the stacking order.
    platform::SetWindowPos(control.window, 0, rect.x, rect.y, rect.width, rect.height,
                           platform::kSwpNoZOrder);
  } else {
    throw RuntimeError(kErrPropertyReadOnly);
  }
}

}  // namespace

bool IsStandard(PropertyListEntry entry) { return entry < 0; }

static size_t Width(uint32_t type) { return type == kTypeLong || type == kTypeString ? 4 : 2; }

bool FitsRecord(const ControlState& control, const PropertyInfo& info) {
  // The value may end exactly at the end of the record: in a record of 10 bytes a Long at offset 6
  // fits (6 + 4 = 10), and at offset 7 it does not.
  return size_t{info.offset} + Width(info.flags & kTypeMask) <= control.model->instanceSize;
}

static unsigned char* Field(ControlState& control, const PropertyInfo& info) {
  if (!FitsRecord(control, info)) throw RuntimeError(kErrIllegalFunctionCall);
  return control.record.get() + info.offset;
}

int32_t ReadField(ControlState& control, const PropertyInfo& info) {
  const unsigned char* field = Field(control, info);
  if (Width(info.flags & kTypeMask) == 4) {
    int32_t value;
    // Copied bytewise because the offset comes from the model and need not be aligned for a 4-byte
    // access.
    std::memcpy(&value, field, sizeof value);
    return value;
  }
  int16_t value;
  std::memcpy(&value, field, sizeof value);
  // The conversion to the 32-bit result extends the sign, so the bytes FF FF read as -1 and not as
  // 65535.
  return value;
}

void WriteField(ControlState& control, const PropertyInfo& info, int32_t value) {
  unsigned char* field = Field(control, info);
  if (Width(info.flags & kTypeMask) == 4) {
    std::memcpy(field, &value, sizeof value);
  } else {
    // Only the low 16 bits are kept. SetProperty passes the number through Normalize first;
    // without that 65536 would be stored as 0.
    int16_t narrow = static_cast<int16_t>(value);
    std::memcpy(field, &narrow, sizeof narrow);
  }
}

// Unknown codes give an empty text and not nullptr, because Resolve reads the first character of
// the result.
const char* StandardName(PropertyListEntry entry) {
  switch (entry) {
    case kStdName: return "Name";
    case kStdIndex: return "Index";
    case kStdLeft: return "Left";
    case kStdTop: return "Top";
    case kStdParent: return "Parent";
    case kStdTag: return "Tag";
    default: return "";
  }
}

// Index reads as 0 for every control. Left and Top are asked from the window each time, so they
// follow moves that did not come through SetStandard.
int32_t StandardNumber(ControlState& control, PropertyListEntry entry) {
  if (entry == kStdIndex) return 0;
  if (entry != kStdLeft && entry != kStdTop) throw RuntimeError(kErrTypeMismatch);
  platform::WindowRect rect{};
  platform::GetWindowRect(control.window, &rect);
  return entry == kStdLeft ? rect.x : rect.y;
}

std::string StandardText(ControlState& control, PropertyListEntry entry) {
  if (entry == kStdName) return control.name;
  if (entry == kStdParent) return control.form->name;
  if (entry == kStdTag) return control.tag;
  throw RuntimeError(kErrTypeMismatch);
}

// Writes 4 bytes at offset without testing the record's size, so the caller must have done that.
// The new handle is in the record before the earlier one is freed, and the record does not name a
// freed string in between.
void StoreString(ControlState& control, uint8_t offset, const std::string& text,
                 const char* property) {
  uint32_t handle = NewHandle(Kind::String, Owner::Host, control.form->segment, text,
                              CallerPlace(),
                              control.name + "." + property);
  std::memcpy(control.record.get() + offset, &handle, sizeof handle);
  // The earlier handle is taken from hostStrings and not from the record, where the control can
  // have put a handle of its own. The test for life avoids reporting a second free.
  auto earlier = control.hostStrings.find(offset);
  if (earlier != control.hostStrings.end() && IsAlive(earlier->second)) {
    Release(earlier->second, Kind::String, Owner::Host, CallerPlace());
  }
  control.hostStrings[offset] = handle;
}

// The checks go from mode to writability, element and type, and the first that fails decides the
// error number. Standard properties branch off before them, since they have no PropertyInfo.
void SetProperty(ControlState& control, const Property& property, std::optional<int32_t> element,
                 std::optional<int32_t> number, const std::string* text) {
  Resolved found = Resolve(control, property);
  if (found.info == nullptr) {
    if (element) throw RuntimeError(kErrInvalidArrayIndex);
    SetStandard(control, found.entry, number, text);
    return;
  }
  const PropertyInfo& info = *found.info;
  uint32_t flags = info.flags;
  bool design = control.form->mode == Mode::Design;
  if (design && (flags & kFlagRuntimeOnly) != 0) throw RuntimeError(kErrNotAtDesignTime);
  if (!design && (flags & kFlagReadOnlyRuntime) != 0) throw RuntimeError(kErrPropertyReadOnly);
  if ((flags & (kFlagSetInRecord | kFlagSetMessage)) == 0) throw RuntimeError(kErrPropertyReadOnly);
  CheckElement(info, element);
  CheckKind(info, text);
  // The message has precedence: when both set flags are present the control is told and the host
  // does not write the record itself.
  if ((flags & kFlagSetMessage) == 0) {
    if (text != nullptr) {
      // Called only for its bounds check, which StoreString does not make.
      Field(control, info);
      StoreString(control, info.offset, *text, info.name);
    } else {
      WriteField(control, info, Normalize(info, *number));
    }
    return;
  }
  // The control gets a string as a handle of the host's that lives for the message only.
  int32_t value = text != nullptr ? static_cast<int32_t>(NewHandle(
                                        Kind::String, Owner::Host, control.form->segment, *text,
                                        CallerPlace(),
                                        control.name + "." + info.name + " (value written)"))
                                  : Normalize(info, *number);
  PropertyDataBlock block{value, 1, kTypeInteger, element.value_or(0)};
  // An array write passes the block's address, which is valid only during the message; a plain
  // write passes the value itself.
  LongParam param = (flags & kFlagArray) != 0 ? reinterpret_cast<LongParam>(&block) : value;
  int32_t result = Send(control, kMsgSetProperty, static_cast<uint16_t>(found.index), param);
  if (text != nullptr) {
    // Freed before the result is checked, because Check may throw and the temporary handle would
    // then stay alive.
    Release(static_cast<uint32_t>(value), Kind::String, Owner::Host,
            CallerPlace());
  }
  Check(result);
}

namespace {

// The value of a property as a 32-bit number: from the record, or from the control.
int32_t Read(ControlState& control, const Resolved& found, std::optional<int32_t> element) {
  const PropertyInfo& info = *found.info;
  uint32_t flags = info.flags;
  CheckElement(info, element);
  // An array is read by message even if it carries the record flag, since the record field holds a
  // single value.
  if ((flags & kFlagGetFromRecord) != 0 && (flags & kFlagArray) == 0) {
    return ReadField(control, info);
  }
  if ((flags & kFlagGetMessage) == 0) throw RuntimeError(kErrWriteOnly);
  // A read passes a block for plain properties too, because the control needs somewhere to store
  // its answer. The value starts as 0, so a control that stores nothing and reports success yields
  // 0, which GetText turns into an empty text.
  PropertyDataBlock block{0, element ? int16_t{1} : int16_t{0},
                          element ? static_cast<int16_t>(kTypeInteger) : int16_t{0},
                          element.value_or(0)};
  Check(Send(control, kMsgGetProperty, static_cast<uint16_t>(found.index),
             reinterpret_cast<LongParam>(&block)));
  return block.data;
}

}  // namespace

int32_t GetNumber(ControlState& control, const Property& property, std::optional<int32_t> element) {
  Resolved found = Resolve(control, property);
  if (found.info == nullptr) {
    if (element) throw RuntimeError(kErrInvalidArrayIndex);
    return StandardNumber(control, found.entry);
  }
  // Refused before the control is asked, so no string handle is obtained that nobody would free.
  if ((found.info->flags & kTypeMask) == kTypeString) throw RuntimeError(kErrTypeMismatch);
  return Read(control, found, element);
}

std::string GetText(ControlState& control, const Property& property, std::optional<int32_t> element) {
  Resolved found = Resolve(control, property);
  if (found.info == nullptr) {
    if (element) throw RuntimeError(kErrInvalidArrayIndex);
    return StandardText(control, found.entry);
  }
  const PropertyInfo& info = *found.info;
  if ((info.flags & kTypeMask) != kTypeString) throw RuntimeError(kErrTypeMismatch);
  // Repeats the condition in Read because it also settles ownership: a handle from the record
  // stays with the record, while one from a message is handed over and must be freed.
  bool fromRecord = (info.flags & kFlagGetFromRecord) != 0 && (info.flags & kFlagArray) == 0;
  if (fromRecord) {
    Read(control, found, element);  // the same checks
    return RecordString(control, info);
  }
  return TakeString(static_cast<uint32_t>(Read(control, found, element)));
}

}  // namespace detail
}  // namespace host
