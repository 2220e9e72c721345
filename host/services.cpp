// services.cpp: the numbered services for models, instances and strings.
#include <cstring>
#include <new>
#include <string>

#include "host/host.h"
#include "host/state.h"
#include "host/strings.h"

namespace host {

using detail::Kind;
using detail::Owner;

// Gives control code its way into the host: registering models, reaching the instance record, and
// making, reading and freeing strings by handle. A model is accepted only while its library is
// loading. The string calls rest on the handle table, which reports misuse; when a report returns,
// readers here fall back to an empty text. Handles made here belong to the control, and the two
// free calls release them in the control's name.
int32_t HostRegisterModel(uint16_t moduleInstance, const ControlModel* model) {
  ApplicationState* app = detail::App();
  if (app == nullptr || app->loading == nullptr || app->loading->instance != moduleInstance ||
      model == nullptr || model->version != 0x0300 || model->procedure == nullptr ||
      model->className == nullptr) {
    return 0;
  }
  for (const auto& library : app->libraries) {
    for (const ControlModel* known : library->State().models) {
      if (detail::SameName(known->className, model->className)) return 0;
    }
  }
  // The loading library's own list is searched as well, so registering the same class twice during
  // one VBINITCC fails the second time.
  for (const ControlModel* known : app->loading->models) {
    if (detail::SameName(known->className, model->className)) return 0;
  }
  // Only the address is kept, so the model must stay in place as long as the list is used.
  app->loading->models.push_back(model);
  return 1;
}

// The record remains the property of the control's state; the caller must neither free it nor use
// it after the control is gone.
void* HostGetInstance(ControlHandle control) {
  ControlState* state = detail::Lookup(control, "HostGetInstance");
  return state == nullptr ? nullptr : state->record.get();
}

StringHandle HostCreateString(uint16_t formSegment, const char* text,
                              CallerPlace where) {
  // Fault returns when a hook is set and itself returns. The string is then still made and counted
  // under the given segment.
  if (!detail::SegmentIsOpen(formSegment)) {
    detail::Fault("host: HostCreateString at " + std::string(where.file) + ":" +
                  std::to_string(where.line) + " given form " + std::to_string(formSegment) +
                  ", which is not open");
  }
  try {
    return detail::NewHandle(Kind::String, Owner::Control, formSegment,
                             text == nullptr ? "" : text, where);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes handle 0, so this exception does not pass into the control's
    // code.
    return 0;
  }
}

void HostFreeString(StringHandle string, CallerPlace where) {
  detail::Release(string, Kind::String, Owner::Control, where);
}

// The pointer leads into the table's own copy and holds only until the handle is freed.
const char* HostStringText(StringHandle string) {
  detail::Entry* entry = detail::Use(string, Kind::String, "HostStringText");
  return entry == nullptr ? "" : entry->bytes.c_str();
}

const char* HostLockArgument(int32_t value) {
  detail::Entry* entry =
      detail::Use(static_cast<uint32_t>(value), Kind::String, "HostLockArgument");
  if (entry == nullptr) return "";
  // Locks nest: after two locks two unlocks succeed, and a third is reported.
  ++entry->locks;
  return entry->bytes.c_str();
}

void HostUnlockArgument(int32_t value) {
  detail::Entry* entry =
      detail::Use(static_cast<uint32_t>(value), Kind::String, "HostUnlockArgument");
  if (entry == nullptr) return;
  if (entry->locks == 0) {
    detail::Fault("host: HostUnlockArgument of an argument that is not locked");
    return;
  }
  --entry->locks;
}

CountedString HostCreateCountedString(const void* bytes, uint16_t length,
                                      CallerPlace where) {
  try {
    std::string copy(length, '\0');
    // With length 0 the source is not touched, so bytes may then be null.
    if (length != 0) std::memcpy(copy.data(), bytes, length);
    return detail::NewHandle(Kind::Counted, Owner::Control, detail::CurrentSegment(),
                             std::move(copy), where);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void HostFreeCountedString(CountedString string, CallerPlace where) {
  detail::Release(string, Kind::Counted, Owner::Control, where);
}

void* HostCountedStringData(CountedString string, uint16_t* length) {
  detail::Entry* entry = detail::Use(string, Kind::Counted, "HostCountedStringData");
  // A bad handle still gets a non-null address, with length 0 to say that nothing there may be
  // used.
  static char none[1];
  if (length != nullptr) *length = entry == nullptr ? 0 : static_cast<uint16_t>(entry->bytes.size());
  return entry == nullptr ? none : entry->bytes.data();
}

// Reading as text stops at the first zero byte, so the bytes 'a', 0, 'b' read as "a";
// HostCountedStringData gives all three.
const char* HostCountedStringText(CountedString string) {
  detail::Entry* entry = detail::Use(string, Kind::Counted, "HostCountedStringText");
  return entry == nullptr ? "" : entry->bytes.c_str();
}

}  // namespace host
