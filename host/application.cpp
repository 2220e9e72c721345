// application.cpp: the application, its libraries and forms, and the host's bookkeeping of
// the controls on them.
#include "host/application.h"

#include <cctype>
#include <cstdio>

#include "host/state.h"
#include "host/strings.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace host {
namespace detail {
namespace {

// Holds the state of the one running application behind a global pointer and drives the controls
// of loaded libraries through their message procedures. An Application publishes its state here,
// loading a library fills in its models, and a form then builds controls from those models, giving
// each a handle, a window and a zeroed record. Property and method calls pass through
// ApplicationCall to Send, which runs the model's procedure and notes the control as active
// meanwhile. Teardown runs the other way: forms close and destroy their controls before libraries
// unload, and the global pointer is cleared last.
ApplicationState* theApp = nullptr;

// Keeps the control marked busy, and the innermost, while its procedure runs.
struct Busy {
  explicit Busy(ControlState& control) : control(control) {
    // A count and not a flag, because a procedure may cause another message to the same control
    // before it returns. Form::Close refuses while it is above zero.
    ++control.busy;
    theApp->active.push_back(&control);
  }
  // Runs on an exception as well, so a throwing procedure leaves neither a stale entry on the
  // active stack nor a control that counts as busy for good.
  ~Busy() {
    theApp->active.pop_back();
    --control.busy;
  }
  ControlState& control;
};

}  // namespace

ApplicationState* App() { return theApp; }
void SetApp(ApplicationState* app) { theApp = app; }

// Finds the live control behind a handle a library passed in. With no application, or a handle no
// longer registered, it records a fault naming the use and returns null, so callers must test the
// result.
ControlState* Lookup(ControlHandle control, const char* use) {
  char text[96];
  if (theApp == nullptr) {
    std::snprintf(text, sizeof text, "host: %s called with no application running", use);
    Fault(text);
    return nullptr;
  }
  auto found = theApp->controls.find(control);
  if (found == theApp->controls.end()) {
    std::snprintf(text, sizeof text, "host: %s given control handle 0x%08X, which is not alive",
                  use, static_cast<unsigned>(control));
    Fault(text);
    return nullptr;
  }
  return found->second;
}

// Needs a running application, since Busy pushes onto its active stack. The result is the
// procedure's own; AddItem and Clear read a nonzero one as an error number.
int32_t Send(ControlState& control, uint16_t message, uint16_t word, LongParam value) {
  Busy busy(control);
  return control.model->procedure(control.handle, control.window, message, word, value);
}

bool SegmentIsOpen(uint16_t segment) {
  if (theApp == nullptr) return false;
  for (const auto& form : theApp->forms) {
    // Closed forms stay in the list, so a matching segment alone does not prove that the form is
    // open.
    if (form->Segment() == segment && form->IsOpen()) return true;
  }
  return false;
}

// The segment of the form whose control is innermost in Send. 0 means that no control is running,
// which is unambiguous because OpenForm skips 0 when numbering segments.
uint16_t CurrentSegment() {
  if (theApp == nullptr || theApp->active.empty()) return 0;
  return theApp->active.back()->form->segment;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The model's table ends at a zero entry; a null table gives an empty list.
std::vector<PropertyListEntry> Properties(const ControlModel& model) {
  std::vector<PropertyListEntry> list;
  for (const PropertyListEntry* entry = model.properties; entry != nullptr && *entry != 0; ++entry) {
    list.push_back(*entry);
  }
  return list;
}

// The table ends at a null pointer. The order is kept because Control::On uses an event's position
// here as its index into the handlers.
std::vector<const EventInfo*> Events(const ControlModel& model) {
  std::vector<const EventInfo*> list;
  for (const EventInfo* const* event = model.events; event != nullptr && *event != nullptr; ++event) {
    list.push_back(*event);
  }
  return list;
}

// Runs the body with a slot of its own on the frames stack. An exception put into that slot while
// the body runs is rethrown here once the body is done, and it takes precedence over one the body
// itself throws. Nested calls have separate slots.
void ApplicationCall(const std::function<void()>& body) {
  theApp->frames.push_back(nullptr);
  try {
    body();
  } catch (...) {
    // Copied out before the pop, which destroys the slot. Both paths pop before they throw, so the
    // stack stays balanced.
    std::exception_ptr kept = theApp->frames.back();
    theApp->frames.pop_back();
    if (kept) std::rethrow_exception(kept);
    throw;
  }
  std::exception_ptr kept = theApp->frames.back();
  theApp->frames.pop_back();
  if (kept) std::rethrow_exception(kept);
}

}  // namespace detail

namespace {

// Unlike detail::App, which returns null, this one throws when no application is running, so its
// callers can use the reference at once.
ApplicationState& App() {
  if (detail::App() == nullptr) throw RuntimeError(kErrIllegalFunctionCall);
  return *detail::App();
}

// A form keeps its Control objects after closing, so a reference held from before still points at
// an object; this turns its use into a run-time error.
void CheckOpen(const ControlState& control) {
  if (!control.alive) throw RuntimeError(kErrIllegalFunctionCall);
}

void DestroyControl(ControlState& control) {
  ApplicationState& app = *detail::App();
  // Sent first, while the handle can still be looked up and the window and record still exist for
  // the procedure to use.
  detail::Send(control, kMsgDestroy, 0, 0);
  for (const auto& [offset, handle] : control.hostStrings) {
    // A handle noted here may already have been released, so each is tested before the host
    // releases it.
    if (detail::IsAlive(handle)) {
      detail::Release(handle, detail::Kind::String, detail::Owner::Host,
                      CallerPlace());
    }
  }
  control.hostStrings.clear();
  platform::DestroyHostWindow(control.window);
  app.controls.erase(control.handle);
  control.alive = false;
  control.handlers.clear();
  control.record.reset();
}

// Calls a library's entries at load; throws 48 after undoing what was done.
void StartLibrary(ApplicationState& app, LibraryState& library) {
  const LibraryEntries& entries = library.entries;
  // The null tests stand before the call, so LibMain runs only when all four required entries
  // exist. WEP may be null and is tested where it is called.
  if (entries.LibMain == nullptr || entries.VBGETMODELINFO == nullptr ||
      entries.VBINITCC == nullptr || entries.VBTERMCC == nullptr ||
      entries.LibMain(library.instance) == 0) {
    platform::FreeLibrary(library.instance);
    throw RuntimeError(kErrLoadingLibrary);
  }
  library.info = entries.VBGETMODELINFO(0x0300);
  // Set just around VBINITCC, so code reached from it can tell which library is starting; it is
  // reset before the result is examined, so a refusal leaves it null too.
  app.loading = &library;
  int started = entries.VBINITCC(0x0300, app.mode == Mode::Run ? 1 : 0);
  app.loading = nullptr;
  if (started == 0) {
    // Drops models entered before VBINITCC reported failure. WEP must run before FreeLibrary, as
    // its code belongs to the library.
    library.models.clear();
    if (entries.WEP != nullptr) entries.WEP(0);
    platform::FreeLibrary(library.instance);
    throw RuntimeError(kErrLoadingLibrary);
  }
  library.loaded = true;
}

Library& AddLibrary(ApplicationState& app, std::unique_ptr<LibraryState> state) {
  // Stays valid after the move below, which hands over the pointer and leaves the object where it
  // is.
  LibraryState& library = *state;
  auto made = std::make_unique<Library>(std::move(state));
  StartLibrary(app, library);
  // Reached only if StartLibrary did not throw, so a library that failed to start never enters the
  // list that FindModel searches.
  app.libraries.push_back(std::move(made));
  return *app.libraries.back();
}

// Searches libraries in load order, so the first wins if two offer the same class name. An
// unloaded library stays listed but has no models left to match.
const ControlModel* FindModel(ApplicationState& app, std::string_view className) {
  for (const auto& library : app.libraries) {
    for (const ControlModel* model : library->State().models) {
      if (detail::SameName(model->className, className)) return model;
    }
  }
  return nullptr;
}

bool NameTaken(const FormState& form, std::string_view name) {
  for (const auto& control : form.controls) {
    if (control->State().alive && detail::SameName(control->Name(), name)) return true;
  }
  return false;
}

}  // namespace

// ---- Control ----------------------------------------------------------------------------------

Control::Control(std::unique_ptr<ControlState> state) : state_(std::move(state)) {
  state_->self = this;
}
Control::~Control() = default;

const std::string& Control::Name() const { return state_->name; }
ControlHandle Control::Handle() const { return state_->handle; }
Form& Control::Owner() const { return *state_->form->self; }

void Control::Set(const Property& property, int32_t value) {
  CheckOpen(*state_);
  detail::ApplicationCall([&] { detail::SetProperty(*state_, property, {}, value, nullptr); });
}
// True is stored as -1, with all bits set; GetBool accepts any nonzero number as true.
void Control::Set(const Property& property, bool value) { Set(property, value ? -1 : 0); }
// Without this overload a string literal would choose the bool version, because pointer to bool is
// a standard conversion and ranks above the one to std::string.
void Control::Set(const Property& property, const char* text) { Set(property, std::string(text)); }
void Control::Set(const Property& property, const std::string& text) {
  CheckOpen(*state_);
  detail::ApplicationCall([&] { detail::SetProperty(*state_, property, {}, {}, &text); });
}
void Control::Set(const Property& property, int32_t element, int32_t value) {
  CheckOpen(*state_);
  detail::ApplicationCall([&] { detail::SetProperty(*state_, property, element, value, nullptr); });
}
void Control::Set(const Property& property, int32_t element, bool value) {
  Set(property, element, value ? -1 : 0);
}
void Control::Set(const Property& property, int32_t element, const char* text) {
  Set(property, element, std::string(text));
}
void Control::Set(const Property& property, int32_t element, const std::string& text) {
  CheckOpen(*state_);
  detail::ApplicationCall([&] { detail::SetProperty(*state_, property, element, {}, &text); });
}

int32_t Control::GetNumber(const Property& property, std::optional<int32_t> element) {
  CheckOpen(*state_);
  int32_t value = 0;
  detail::ApplicationCall([&] { value = detail::GetNumber(*state_, property, element); });
  return value;
}

bool Control::GetBool(const Property& property, std::optional<int32_t> element) {
  return GetNumber(property, element) != 0;
}

std::string Control::GetString(const Property& property, std::optional<int32_t> element) {
  CheckOpen(*state_);
  std::string value;
  detail::ApplicationCall([&] { value = detail::GetText(*state_, property, element); });
  return value;
}

void Control::AddItem(std::string_view item, std::optional<int16_t> index) {
  CheckOpen(*state_);
  detail::ApplicationCall([&] {
    ControlState& control = *state_;
    uint32_t text = detail::NewHandle(detail::Kind::String, detail::Owner::Host,
                                      control.form->segment, std::string(item),
                                      CallerPlace(),
                                      control.name + ".AddItem argument");
    // The first field tells whether an index was given: AddItem("x", 0) sends {3, handle, 0},
    // while AddItem("x") sends {2, handle, 0}. The block lives on this stack frame, so the
    // procedure must not keep its address.
    ArgumentBlock block{{index ? 3 : 2, static_cast<int32_t>(text), index.value_or(0)}};
    int32_t result = detail::Send(control, kMsgMethod, kMethodAddItem,
                                  reinterpret_cast<LongParam>(&block));
    detail::Entry* entry = detail::Use(text, detail::Kind::String, "AddItem");
    // Checked before the release, while the entry can still show a lock the procedure left on it.
    if (entry != nullptr && entry->locks != 0) {
      detail::Fault("host: " + control.name + " returned from AddItem with its argument locked");
    }
    detail::Release(text, detail::Kind::String, detail::Owner::Host,
                    CallerPlace());
    // Thrown only after the argument has been released, so an AddItem that returns an error does
    // not leave its string alive.
    if (result != 0) throw RuntimeError(result);
  });
}

void Control::Clear() {
  CheckOpen(*state_);
  detail::ApplicationCall([&] {
    int32_t result = detail::Send(*state_, kMsgMethod, kMethodClear, 0);
    if (result != 0) throw RuntimeError(result);
  });
}

void Control::On(std::string_view event, EventHandler handler) {
  CheckOpen(*state_);
  std::vector<const EventInfo*> events = detail::Events(*state_->model);
  for (size_t i = 0; i < events.size(); ++i) {
    if (!detail::SameName(events[i]->name, event)) continue;
    // The table is empty until the first handler is set, then has one slot per event of the model.
    // Setting the same event again replaces its handler.
    if (state_->handlers.size() < events.size()) state_->handlers.resize(events.size());
    state_->handlers[i] = std::move(handler);
    return;
  }
  throw RuntimeError(kErrPropertyNotFound);
}

void Control::Refresh() {
  CheckOpen(*state_);
  detail::ApplicationCall([&] { detail::Send(*state_, kMsgPaint, 0, 0); });
}

WindowHandle Control::Window() const { return state_->window; }

int16_t Control::WindowWidth() const {
  platform::WindowRect rect{};
  platform::GetWindowRect(state_->window, &rect);
  return rect.width;
}

int16_t Control::WindowHeight() const {
  platform::WindowRect rect{};
  platform::GetWindowRect(state_->window, &rect);
  return rect.height;
}

// Null once the control is destroyed, because DestroyControl frees the record; a pointer fetched
// earlier dangles from then on.
void* Control::Record() const { return state_->record.get(); }

// ---- Form -------------------------------------------------------------------------------------

Form::Form(std::unique_ptr<FormState> state) : state_(std::move(state)) { state_->self = this; }
Form::~Form() = default;

const std::string& Form::Name() const { return state_->name; }
Mode Form::GetMode() const { return state_->mode; }
uint16_t Form::Segment() const { return state_->segment; }
bool Form::IsOpen() const { return state_->open; }

Control& Form::AddControl(std::string_view className) {
  ApplicationState& app = App();
  FormState& form = *state_;
  if (!form.open) throw RuntimeError(kErrIllegalFunctionCall);
  const ControlModel* model = FindModel(app, className);
  if (model == nullptr) throw RuntimeError(kErrClassNotFound);
  // The counter fills the low 16 bits of the handle, so stopping here keeps it from wrapping round
  // to handles already given out.
  if (form.nextControl == 0xFFFF) throw RuntimeError(kErrOutOfMemory);

  auto state = std::make_unique<ControlState>();
  state->form = &form;
  state->model = model;
  // Segment in the high half, control number in the low half: segment 2 and number 5 give
  // 0x00020005.
  state->handle = (ControlHandle{form.segment} << 16) | form.nextControl;
  std::string base = model->defaultName != nullptr ? model->defaultName : model->className;
  // Takes the lowest free number: with List1 and List3 on the form, the next List becomes List2.
  for (int number = 1;; ++number) {
    state->name = base + std::to_string(number);
    if (!NameTaken(form, state->name)) break;
  }
  // One byte more than the class asks for, so a size of 0 still yields a real record; the trailing
  // parentheses zero it.
  state->record.reset(new unsigned char[model->instanceSize + size_t{1}]());
  platform::WindowSpec shape;
  shape.classStyle = model->classStyle;
  shape.style = model->windowStyle;
  shape.width = 32;
  shape.height = 32;
  state->window = platform::CreateHostWindow(shape);
  // Fails before the counter moves or any list is touched, so nothing has to be undone.
  if (state->window == 0) throw RuntimeError(kErrOutOfMemory);
  ++form.nextControl;

  ControlState& control = *state;
  form.controls.push_back(std::make_unique<Control>(std::move(state)));
  // Registered before the first message, so that the procedure can already pass its own handle
  // back to the host.
  app.controls[control.handle] = &control;
  // The messages a new, shown child window gets, in their order.
  detail::Send(control, kMsgNcCreate, 0, 0);
  detail::Send(control, kMsgCreate, 0, 0);
  // Height in the high word, width in the low: 32 by 32 gives 0x00200020. The uint16_t cast keeps
  // a negative width from spilling into the height.
  LongParam size = (LongParam{shape.height} << 16) | uint16_t(shape.width);
  detail::Send(control, kMsgSize, 0, size);
  detail::Send(control, kMsgMove, 0, 0);
  detail::Send(control, kMsgPaint, 0, 0);
  return *control.self;
}

// Ignores case and returns null if no live control has the name. The form keeps ownership, and
// adding further controls does not move the object.
Control* Form::Find(std::string_view name) {
  for (const auto& control : state_->controls) {
    if (control->State().alive && detail::SameName(control->Name(), name)) return control.get();
  }
  return nullptr;
}

void Form::Close() {
  FormState& form = *state_;
  if (!form.open) return;
  for (const auto& control : form.controls) {
    // Checked for all controls before any is destroyed, so a refused Close leaves the form whole.
    // A control's own procedure therefore cannot close the form it sits on.
    if (control->State().busy != 0) throw RuntimeError(kErrIllegalFunctionCall);
  }
  for (const auto& control : form.controls) {
    if (control->State().alive) DestroyControl(control->State());
  }
  form.open = false;
  // Comes after the controls are destroyed, so strings they give up while handling kMsgDestroy are
  // gone before the segment's leftovers are taken as leaked.
  form.leaked = detail::CloseSegment(form.segment, form.name);
}

size_t Form::LiveStrings() const { return detail::Live(state_->segment, detail::Kind::String); }
size_t Form::LiveCountedStrings() const {
  return detail::Live(state_->segment, detail::Kind::Counted);
}
size_t Form::LeakedAtClose() const { return state_->leaked; }

// ---- Library ----------------------------------------------------------------------------------

Library::Library(std::unique_ptr<LibraryState> state) : state_(std::move(state)) {}
Library::~Library() = default;

uint16_t Library::Instance() const { return state_->instance; }

std::vector<std::string> Library::Classes() const {
  std::vector<std::string> names;
  for (const ControlModel* model : state_->models) names.emplace_back(model->className);
  return names;
}

// ---- Application ------------------------------------------------------------------------------

Application::Application(Mode mode) {
  // One application at a time: the whole host reads its state through the single global pointer.
  if (detail::App() != nullptr) throw RuntimeError(kErrIllegalFunctionCall);
  state_ = std::make_unique<ApplicationState>();
  state_->mode = mode;
  detail::SetApp(state_.get());
}

Application::~Application() {
  // Forms go before libraries because Unload refuses while a live control uses one of the
  // library's models. The global pointer is cleared last, since destroying controls still reads
  // it.
  for (const auto& form : state_->forms) {
    if (form->IsOpen()) form->Close();
  }
  for (const auto& library : state_->libraries) {
    if (library->State().loaded) Unload(*library);
  }
  detail::SetApp(nullptr);
}

Mode Application::GetMode() const { return state_->mode; }

Library& Application::LoadLibrary(const std::string& path) {
  auto state = std::make_unique<LibraryState>();
  state->instance = platform::LoadLibrary(path.c_str());
  if (state->instance == 0) throw RuntimeError(kErrLoadingLibrary);
  // Results are stored unchecked; StartLibrary tests the required ones and frees the instance if
  // one is null.
  auto entry = [&](const char* name) { return platform::GetProcAddress(state->instance, name); };
  state->entries.LibMain = reinterpret_cast<int (*)(uint16_t)>(entry("LibMain"));
  state->entries.WEP = reinterpret_cast<int (*)(int)>(entry("WEP"));
  state->entries.VBGETMODELINFO =
      reinterpret_cast<const ModelInfo* (*)(uint16_t)>(entry("VBGETMODELINFO"));
  state->entries.VBINITCC = reinterpret_cast<int (*)(uint16_t, int)>(entry("VBINITCC"));
  state->entries.VBTERMCC = reinterpret_cast<void (*)()>(entry("VBTERMCC"));
  return AddLibrary(*state_, std::move(state));
}

Library& Application::LoadLinkedLibrary(const LibraryEntries& entries,
                                        const platform::ModuleResources* resources) {
  auto state = std::make_unique<LibraryState>();
  // A library linked into the program has no file to load, so it is registered to obtain an
  // instance number and then starts on the same path as a loaded one.
  state->instance = platform::RegisterModule(resources);
  if (state->instance == 0) throw RuntimeError(kErrLoadingLibrary);
  state->linked = true;
  state->entries = entries;
  return AddLibrary(*state_, std::move(state));
}

void Application::Unload(Library& library) {
  LibraryState& state = library.State();
  if (!state.loaded) return;
  for (const auto& [handle, control] : state_->controls) {
    for (const ControlModel* model : state.models) {
      // Tested before anything is shut down, so a refused Unload leaves the library fully usable.
      if (control->model == model) throw RuntimeError(kErrIllegalFunctionCall);
    }
  }
  // Needs no null test, because StartLibrary marks a library as loaded only if this entry exists.
  // Both exit calls must precede FreeLibrary.
  state.entries.VBTERMCC();
  if (state.entries.WEP != nullptr) state.entries.WEP(0);
  platform::FreeLibrary(state.instance);
  state.models.clear();
  state.loaded = false;
}

Form& Application::OpenForm(std::string name) {
  // Shared by every Application of the process, so a later one does not start again at segment 1.
  static uint16_t nextSegment = 1;
  auto state = std::make_unique<FormState>();
  state->mode = state_->mode;
  state->segment = nextSegment++;
  // After 0xFFFF the counter wraps to 0, which CurrentSegment uses for no control running, so it
  // moves on to 1.
  if (nextSegment == 0) nextSegment = 1;
  // Counts closed forms too, since they stay in the list: after two earlier forms an unnamed one
  // becomes Form3.
  state->name = name.empty() ? "Form" + std::to_string(state_->forms.size() + 1) : name;
  state_->forms.push_back(std::make_unique<Form>(std::move(state)));
  return *state_->forms.back();
}

}  // namespace host
