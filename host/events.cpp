// events.cpp: HostFireEvent and the parameters that handlers see.
#include <cstring>
#include <exception>

#include "host/host.h"
#include "host/state.h"
#include "host/strings.h"

namespace host {
namespace {

// Parameter names from a text such as "DiskNumber as Integer, Cancel as Integer".
std::vector<std::string> ParameterNames(const char* text, size_t count) {
  std::vector<std::string> names;
  // A null parameter text reads as empty, so every name then comes from the numbering loop at the
  // end.
  std::string_view rest = text == nullptr ? "" : text;
  // Each pass takes one item up to the comma and keeps its first word. With the sample text the
  // first item is "DiskNumber as Integer", giving "DiskNumber"; the rest starts with a space,
  // which is skipped before "Cancel" is cut out. Items beyond count are ignored.
  while (!rest.empty() && names.size() < count) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    size_t start = item.find_first_not_of(' ');
    item = start == std::string_view::npos ? "" : item.substr(start);
    names.emplace_back(item.substr(0, item.find(' ')));
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  while (names.size() < count) names.push_back("P" + std::to_string(names.size() + 1));
  // The result holds exactly count names, so the caller can index it by parameter position. If the
  // text names one of three parameters, the others become "P2" and "P3".
  return names;
}

ParamType TypeOf(uint16_t code) {
  if (code == kParamDouble) return ParamType::Double;
  if (code == kParamString) return ParamType::String;
  // Any other code counts as Integer, so its slot is then read as the address of a 16-bit value.
  return ParamType::Integer;
}

// Copies the bytes out, so the handler's text does not depend on the handle, which stays with the
// control. No handle, or one that yields no entry, reads as "".
std::string CountedText(uint32_t handle) {
  if (handle == 0) return "";
  detail::Entry* entry = detail::Use(handle, detail::Kind::Counted, "HostFireEvent");
  return entry == nullptr ? "" : entry->bytes;
}

void WriteBack(ControlState& control, const EventInfo& info, const EventArgs& args,
               EventSlot* slots) {
  const auto& params = args.Params();
  for (size_t i = 0; i < params.size(); ++i) {
    const EventArgs::Param& param = params[i];
    if (!param.changed) continue;
    // Slots run last parameter first: with two parameters, parameter 0 is in slots[1] and
    // parameter 1 in slots[0]. It is a reference because a String parameter replaces the slot
    // itself.
    EventSlot& slot = slots[params.size() - 1 - i];
    switch (param.type) {
      case ParamType::Integer:
        // For numbers the slot holds an address, so the value goes into the control's own variable
        // and the slot stays as it was.
        std::memcpy(reinterpret_cast<void*>(slot), &param.integer, sizeof param.integer);
        break;
      case ParamType::Double:
        std::memcpy(reinterpret_cast<void*>(slot), &param.real, sizeof param.real);
        break;
      case ParamType::String:
        // The old handle is freed before the slot gets a new one, so after the event the control
        // must take the handle from its parameter block again; a copy it kept from before is dead.
        if (slot != 0) {
          detail::Release(static_cast<uint32_t>(slot), detail::Kind::Counted,
                          detail::Owner::Control, CallerPlace());
        }
        slot = detail::NewHandle(detail::Kind::Counted, detail::Owner::Control,
                                 control.form->segment, param.text,
                                 CallerPlace(),
                                 control.name + "." + info.name + " parameter " + param.name);
        break;
    }
  }
}

}  // namespace

// Turns the control's parameter block into named EventArgs, runs the handler and copies changed
// values back. No std::exception leaves it, since the caller is control code that does not expect
// one.
void HostFireEvent(ControlHandle control, uint16_t event, EventSlot* parameters) {
  ControlState* state = detail::Lookup(control, "HostFireEvent");
  if (state == nullptr) return;
  std::vector<const EventInfo*> events = detail::Events(*state->model);
  if (event >= events.size()) {
    detail::Fault("host: HostFireEvent of event " + std::to_string(event) + ", which " +
                  state->model->className + " does not have");
    return;
  }
  // The handler list may be shorter than the event list, so the index is checked before the slot
  // is read. Without a handler the parameter block is not touched.
  if (event >= state->handlers.size() || !state->handlers[event]) return;
  const EventInfo& info = *events[event];
  try {
    std::vector<std::string> names = ParameterNames(info.parameterText, info.parameterCount);
    std::vector<EventArgs::Param> params;
    for (size_t i = 0; i < info.parameterCount; ++i) {
      // The same reversal as in WriteBack, so params ends up in declaration order and positions
      // start at the first parameter.
      EventSlot slot = parameters[info.parameterCount - 1 - i];
      EventArgs::Param param;
      param.name = names[i];
      param.type = TypeOf(info.parameterTypes[i]);
      if (param.type == ParamType::Integer) {
        std::memcpy(&param.integer, reinterpret_cast<const void*>(slot), sizeof param.integer);
      } else if (param.type == ParamType::Double) {
        std::memcpy(&param.real, reinterpret_cast<const void*>(slot), sizeof param.real);
      } else {
        param.text = CountedText(static_cast<uint32_t>(slot));
      }
      params.push_back(std::move(param));
    }
    EventArgs args(info.name, state->self, std::move(params));
    // A copy, so that a handler may replace itself while it runs.
    EventHandler handler = state->handlers[event];
    ApplicationState* app = detail::App();
    try {
      handler(args);
    } catch (...) {
      // Only the innermost frame is used, and only while it is empty, so the first exception wins
      // over later ones. With no frame there is no application call to rethrow from, and the
      // exception is dropped.
      if (!app->frames.empty() && !app->frames.back()) app->frames.back() = std::current_exception();
    }
    // Also reached after a handler has thrown, so values it set before the throw still get to the
    // control.
    WriteBack(*state, info, args, parameters);
  } catch (const std::exception& error) {
    // Reports failures of the host's own work here, such as running out of memory while building
    // the parameters; handler exceptions were caught further in.
    detail::Fault(std::string("host: HostFireEvent: ") + error.what());
  }
}

// ---- EventArgs --------------------------------------------------------------------------------

const std::string& EventArgs::Name(size_t position) const {
  if (position >= params_.size()) throw RuntimeError(kErrIllegalFunctionCall);
  return params_[position].name;
}

ParamType EventArgs::Type(std::string_view name) const {
  for (const Param& param : params_) {
    if (detail::SameName(param.name, name)) return param.type;
  }
  throw RuntimeError(kErrIllegalFunctionCall);
}

const EventArgs::Param& EventArgs::Find(std::string_view name, ParamType type) const {
  for (const Param& param : params_) {
    if (!detail::SameName(param.name, name)) continue;
    // The first parameter of that name decides: a wrong type throws 13 at once, while a name that
    // matches nothing falls through to 5.
    if (param.type != type) throw RuntimeError(kErrTypeMismatch);
    return param;
  }
  throw RuntimeError(kErrIllegalFunctionCall);
}

const EventArgs::Param& EventArgs::At(size_t position, ParamType type) const {
  // The position is checked before the type, so a bad position gives 5 and never reads past the
  // list.
  if (position >= params_.size()) throw RuntimeError(kErrIllegalFunctionCall);
  if (params_[position].type != type) throw RuntimeError(kErrTypeMismatch);
  return params_[position];
}

int16_t EventArgs::Integer(std::string_view name) const {
  return Find(name, ParamType::Integer).integer;
}
double EventArgs::Double(std::string_view name) const {
  return Find(name, ParamType::Double).real;
}
std::string EventArgs::String(std::string_view name) const {
  return Find(name, ParamType::String).text;
}
int16_t EventArgs::Integer(size_t position) const {
  return At(position, ParamType::Integer).integer;
}
double EventArgs::Double(size_t position) const { return At(position, ParamType::Double).real; }
std::string EventArgs::String(size_t position) const {
  return At(position, ParamType::String).text;
}

void EventArgs::SetInteger(std::string_view name, int16_t value) {
  // The cast is sound because this method is not const and params_ belongs to this object; Find is
  // const only so that the getters can share it.
  Param& param = const_cast<Param&>(Find(name, ParamType::Integer));
  param.integer = value;
  // Marks the parameter for WriteBack even when the new value equals the old one.
  param.changed = true;
}

void EventArgs::SetDouble(std::string_view name, double value) {
  Param& param = const_cast<Param&>(Find(name, ParamType::Double));
  param.real = value;
  param.changed = true;
}

void EventArgs::SetString(std::string_view name, std::string_view value) {
  Param& param = const_cast<Param&>(Find(name, ParamType::String));
  // Checked before anything is stored, so a refused text leaves the parameter unchanged. 65535
  // bytes still pass, the most a 16-bit length can count.
  if (value.size() > 0xFFFF) throw RuntimeError(kErrOutOfStringSpace);
  param.text = std::string(value);
  param.changed = true;
}

}  // namespace host
