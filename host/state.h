// state.h: the host's records behind the application-side classes (inside the host only).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/application.h"
#include "host/library_model.h"

namespace host {

struct LibraryState {
  uint16_t instance = 0;
  bool loaded = false;
  bool linked = false;
  LibraryEntries entries{};
  const ModelInfo* info = nullptr;
  std::vector<const ControlModel*> models;  // registered by VBINITCC
};

struct ControlState {
  Control* self = nullptr;
  FormState* form = nullptr;
  const ControlModel* model = nullptr;
  std::string name;
  ControlHandle handle = 0;
  WindowHandle window = 0;
  std::unique_ptr<unsigned char[]> record;
  std::vector<EventHandler> handlers;      // by event index
  std::map<uint8_t, uint32_t> hostStrings;  // record offset -> string handle the host stored
  std::string tag;
  int busy = 0;  // messages of this control in progress
  bool alive = true;
};

struct FormState {
  Form* self = nullptr;
  std::string name;
  Mode mode = Mode::Run;
  uint16_t segment = 0;
  bool open = true;
  size_t leaked = 0;
  uint16_t nextControl = 1;
  std::vector<std::unique_ptr<Control>> controls;
};

struct ApplicationState {
  Mode mode = Mode::Run;
  std::vector<std::unique_ptr<Library>> libraries;
  std::vector<std::unique_ptr<Form>> forms;
  LibraryState* loading = nullptr;  // the library inside VBINITCC
  std::map<ControlHandle, ControlState*> controls;
  std::vector<ControlState*> active;         // controls whose procedure is running
  std::vector<std::exception_ptr> frames;    // one per application call into a control
};

namespace detail {

// The running application, or nullptr.
ApplicationState* App();
void SetApp(ApplicationState* app);

// The live control of a handle, or nullptr after reporting the fault.
ControlState* Lookup(ControlHandle control, const char* use);
// Calls the control's procedure, marking the control busy meanwhile.
int32_t Send(ControlState& control, uint16_t message, uint16_t word, LongParam value);
bool SegmentIsOpen(uint16_t segment);
// The segment that counted strings made now count for: the innermost busy control's form.
uint16_t CurrentSegment();

bool SameName(std::string_view a, std::string_view b);

// The entries of the model's lists, in order.
std::vector<PropertyListEntry> Properties(const ControlModel& model);
std::vector<const EventInfo*> Events(const ControlModel& model);

// Property access by the application (properties.cpp).
void SetProperty(ControlState& control, const Property& property, std::optional<int32_t> element,
                 std::optional<int32_t> number, const std::string* text);
int32_t GetNumber(ControlState& control, const Property& property, std::optional<int32_t> element);
std::string GetText(ControlState& control, const Property& property, std::optional<int32_t> element);
// Whether the property's value (4 bytes for String and Long, else 2) lies inside the record.
bool FitsRecord(const ControlState& control, const PropertyInfo& info);
// The value in the record, sign-extended (a String's is its handle), and its write; both
// throw RuntimeError 5 when the value does not fit the record.
int32_t ReadField(ControlState& control, const PropertyInfo& info);
void WriteField(ControlState& control, const PropertyInfo& info, int32_t value);
// Stores text as a host-owned string handle into the record at offset, freeing the host's
// earlier one there.
void StoreString(ControlState& control, uint8_t offset, const std::string& text,
                 const char* property);
// The host's own standard properties (default processing and application access).
bool IsStandard(PropertyListEntry entry);
const char* StandardName(PropertyListEntry entry);
int32_t StandardNumber(ControlState& control, PropertyListEntry entry);
std::string StandardText(ControlState& control, PropertyListEntry entry);

// Runs body as one application call: an exception kept from an event handler during it is
// rethrown when it ends.
void ApplicationCall(const std::function<void()>& body);

}  // namespace detail
}  // namespace host
