// default_proc.cpp: what the host does with a message that a control passes on.
//
// Window messages: what a plain child window answers (1 for the non-client create, so that
// creation goes on; 0 otherwise). Property messages: the standard properties, and the
// record for a property whose flags let the host read or store it there. Methods: none.
#include <exception>

#include "host/host.h"
#include "host/state.h"
#include "host/strings.h"

namespace host {
namespace {

// The property at index of the control's list; 0 when there is none.
PropertyListEntry EntryAt(const ControlState& control, uint16_t index) {
  std::vector<PropertyListEntry> list = detail::Properties(*control.model);
  return index < list.size() ? list[index] : 0;
}

bool InRecord(const ControlState& control, const PropertyInfo& info) {
  return (info.flags & kFlagArray) == 0 && detail::FitsRecord(control, info);
}

int32_t GetProperty(ControlState& control, uint16_t index, PropertyDataBlock* block) {
  PropertyListEntry entry = EntryAt(control, index);
  if (entry == 0 || block == nullptr) return kErrIllegalFunctionCall;
  if (detail::IsStandard(entry)) {
    if (entry == kStdName || entry == kStdParent || entry == kStdTag) {
      std::string text = detail::StandardText(control, entry);
      block->data = static_cast<int32_t>(detail::NewHandle(
          detail::Kind::String, detail::Owner::Control, control.form->segment, text,
          CallerPlace(), control.name + "." + detail::StandardName(entry)));
    } else {
      block->data = detail::StandardNumber(control, entry);
    }
    return 0;
  }
  const auto& info = *reinterpret_cast<const PropertyInfo*>(entry);
  if (!InRecord(control, info)) return kErrWriteOnly;
  if ((info.flags & kTypeMask) == kTypeString) {
    // The caller frees what it is handed, so it gets a copy of the record's string.
    auto handle = static_cast<uint32_t>(detail::ReadField(control, info));
    detail::Entry* text = handle == 0 ? nullptr : detail::Use(handle, detail::Kind::String, info.name);
    block->data = static_cast<int32_t>(detail::NewHandle(
        detail::Kind::String, detail::Owner::Control, control.form->segment,
        text == nullptr ? "" : text->bytes, CallerPlace(),
        control.name + "." + info.name));
  } else {
    block->data = detail::ReadField(control, info);
  }
  return 0;
}

int32_t SetProperty(ControlState& control, uint16_t index, LongParam value) {
  PropertyListEntry entry = EntryAt(control, index);
  if (entry == 0) return kErrIllegalFunctionCall;
  if (detail::IsStandard(entry)) return 0;  // the host has already taken the value
  const auto& info = *reinterpret_cast<const PropertyInfo*>(entry);
  if ((info.flags & kFlagSetInRecord) == 0 || !InRecord(control, info)) {
    return kErrPropertyReadOnly;
  }
  if ((info.flags & kTypeMask) == kTypeString) {
    detail::Entry* text =
        detail::Use(static_cast<uint32_t>(value), detail::Kind::String, info.name);
    detail::StoreString(control, info.offset, text == nullptr ? "" : text->bytes, info.name);
  } else {
    detail::WriteField(control, info, static_cast<int32_t>(value));
  }
  return 0;
}

}  // namespace

int32_t HostDefaultProc(ControlHandle control, WindowHandle window, uint16_t message,
                        uint16_t word, LongParam value) {
  (void)window;
  ControlState* state = detail::Lookup(control, "HostDefaultProc");
  if (state == nullptr) return 0;
  try {
    switch (message) {
      case kMsgNcCreate:
        return 1;
      case kMsgGetProperty:
        return GetProperty(*state, word, reinterpret_cast<PropertyDataBlock*>(value));
      case kMsgSetProperty:
        return SetProperty(*state, word, value);
      case kMsgMethod:
        return kErrMethodNotApplicable;
      default:
        return 0;
    }
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  } catch (const std::exception&) {
    return kErrIllegalFunctionCall;
  }
}

}  // namespace host
