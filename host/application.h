// application.h: the application side of the host: load control libraries, open forms, put
// controls on them, read and write their properties, call their methods, handle their
// events. This is what an embedding program (and the keepsake command) is written against.
//
// Contract:
// - One thread. Every call here may also be made from inside an event handler, while the
//   control that raised the event waits in HostFireEvent (the host is re-entrant).
// - Run-time errors are thrown as host::RuntimeError, which carries Visual Basic's error
//   number and its text (ErrorText). A refused call changes nothing. The numbers:
//     5 "Illegal function call"       a control's refusal; closing a form inside its event
//     6 "Overflow"                    an Integer, Boolean or enumeration value outside 16 bits
//     7 "Out of memory"               a control's result; the host running out
//     13 "Type mismatch"              text for a number property, a number for a text one
//     14 "Out of string space"        an event's String parameter set longer than 65535
//     48 "Error in loading DLL"       a library that cannot be loaded or refuses to start
//     380 "Invalid property value"    enumeration value at or above its bound (or below 0)
//     381 "Invalid property array index"  an element for a property that is not an array
//     383 "Property is read-only"     a write at run time of a read-only-at-run-time
//                                     property, or of one that nobody stores
//     385 "Need property array index" an array property without an element
//     387 "Property can't be set at design time"  a write of a run-time-only property
//                                     on a form opened for design
//     394 "Property is write-only"    a read of a property that nobody serves
//     421 "Method not applicable for this object"  a method the control does not handle
//     422 "Property not found"        no property of that name or index
//     423 "Control class not found"   AddControl of a class that no library registered
//     and any other non-zero result of a control's property or method message, as it is.
//   Any other number not listed has the text "Application-defined error".
// - Names of classes, properties, events and event parameters match case-insensitively.
//   Property indexes are positions in the model's property list, from 0, the host's
//   standard properties included.
// - Property types: Integer (16 bits), Long (32 bits), Boolean (16 bits; True = -1, and any
//   non-zero number written becomes -1), enumeration (16 bits, 0 to bound - 1), String.
//   GetNumber serves the first four, sign-extended; GetString serves String properties.
// - Standard properties served by the host itself: Name (the control's name, read-only at
//   run time), Index (0, read-only), Parent (the form's name, read-only), Tag (text), Left
//   and Top (Long, pixels; a write moves the window).
// - An exception thrown by an event handler does not pass through the control: the host
//   keeps the first one and rethrows it from the property, method or Refresh call of the
//   application that led into the control, after the control has returned. Events raised
//   outside such a call (during AddControl or Close) drop it.
// - Library, Form and Control references stay valid until the Application is destroyed.
//   Destroying the Application closes every open form (controls get their destroy
//   message) and then unloads every library (VBTERMCC, WEP). Only one Application exists
//   at a time (a second one throws 5).
//
// String handle faults (a string or counted-string handle freed twice, used after it was
// freed, of the wrong kind, or alive when its form closes) go to the fault hook with a text
// naming the handle and where it was made and freed. Without a hook, the text is written to
// standard error and the program aborts, in every build.
//
// Example:
//   platform::Machine machine;  platform::Install(machine);
//   host::Application app(host::Mode::Run);
//   app.LoadLibrary("./keepsake.so");               // throws RuntimeError 48 on failure
//   host::Form& form = app.OpenForm("Form1");
//   host::Control& backup = form.AddControl("KEEPSAKE");   // named "Backup1"
//   backup.Set("BackupStartPath", "A:\\SAVE\\DATA.001");
//   backup.AddItem("C:\\WORK\\REPORT.TXT");
//   backup.On("Progress", [&](host::EventArgs& e) {
//     if (backup.GetNumber("BackupRead") > 1000000) e.SetInteger("Cancel", -1);
//   });
//   try {
//     backup.Set("Action", 1);                      // runs inside the write
//   } catch (const host::RuntimeError& error) {
//     std::printf("%d %s\n", error.Number(), error.what());
//   }
//   std::string first = backup.GetString("FileListPath", 0);
//   form.Close();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/library_model.h"

namespace platform {
struct ModuleResources;
}

namespace host {

// ---- Errors ---------------------------------------------------------------------------------

// Visual Basic's text for an error number ("Illegal function call" for 5, ...).
const char* ErrorText(int32_t number);

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int32_t number);
  int32_t Number() const { return number_; }

 private:
  int32_t number_;
};

// Error numbers the host raises itself, beside those of model.h.
inline constexpr int32_t kErrOverflow = 6;
inline constexpr int32_t kErrTypeMismatch = 13;
inline constexpr int32_t kErrOutOfStringSpace = 14;
inline constexpr int32_t kErrLoadingLibrary = 48;
inline constexpr int32_t kErrNeedArrayIndex = 385;
inline constexpr int32_t kErrNotAtDesignTime = 387;
inline constexpr int32_t kErrWriteOnly = 394;
inline constexpr int32_t kErrPropertyNotFound = 422;
inline constexpr int32_t kErrClassNotFound = 423;

// ---- Faults ---------------------------------------------------------------------------------

// Receives the text of a string handle fault. With a hook installed, the faulty call goes
// on harmlessly (a bad free does nothing, a bad text reads as ""). The hook must not
// throw: it runs inside the control's calls. An empty hook restores the default (print and
// abort). Returns the previous hook.
using FaultHook = std::function<void(const std::string& text)>;
FaultHook SetFaultHook(FaultHook hook);

// ---- Events ---------------------------------------------------------------------------------

class Control;

enum class ParamType { Integer, Double, String };

// The parameters of one event, by name (as the event's parameter text gives them) or by
// position (0 = first). Set* change the by-reference values; the host writes the changed
// ones back into the control's parameter block when the handler returns. A parameter of
// another type, or a name or position that the event lacks, throws RuntimeError 13 or 5.
class EventArgs {
 public:
  struct Param {
    std::string name;
    ParamType type = ParamType::Integer;
    int16_t integer = 0;
    double real = 0;
    std::string text;
    bool changed = false;
  };

  const std::string& Event() const { return event_; }
  Control& Sender() const { return *sender_; }
  size_t Count() const { return params_.size(); }
  const std::string& Name(size_t position) const;
  ParamType Type(std::string_view name) const;

  int16_t Integer(std::string_view name) const;
  double Double(std::string_view name) const;
  std::string String(std::string_view name) const;
  void SetInteger(std::string_view name, int16_t value);
  void SetDouble(std::string_view name, double value);
  void SetString(std::string_view name, std::string_view value);

  int16_t Integer(size_t position) const;
  double Double(size_t position) const;
  std::string String(size_t position) const;

  // For the host.
  EventArgs(std::string event, Control* sender, std::vector<Param> params)
      : event_(std::move(event)), sender_(sender), params_(std::move(params)) {}
  const std::vector<Param>& Params() const { return params_; }

 private:
  const Param& Find(std::string_view name, ParamType type) const;
  const Param& At(size_t position, ParamType type) const;

  std::string event_;
  Control* sender_;
  std::vector<Param> params_;
};

using EventHandler = std::function<void(EventArgs& args)>;

// ---- Controls -------------------------------------------------------------------------------

// A property by name ("Action") or by index in the model's property list (6).
class Property {
 public:
  Property(const char* name) : name_(name) {}
  Property(std::string_view name) : name_(name) {}
  Property(const std::string& name) : name_(name) {}
  Property(int index) : index_(index) {}
  const std::string& Name() const { return name_; }
  int Index() const { return index_; }

 private:
  std::string name_;
  int index_ = -1;
};

struct ControlState;
class Form;

class Control {
 public:
  // The control's name ("Backup1") and handle (upper 16 bits: the form).
  const std::string& Name() const;
  ControlHandle Handle() const;
  Form& Owner() const;

  // Writes. element names the element of an array property. Integer, Boolean and
  // enumeration values must fit 16 bits (else 6).
  void Set(const Property& property, int32_t value);
  void Set(const Property& property, bool value);
  void Set(const Property& property, const char* text);
  void Set(const Property& property, const std::string& text);
  void Set(const Property& property, int32_t element, int32_t value);
  void Set(const Property& property, int32_t element, bool value);
  void Set(const Property& property, int32_t element, const char* text);
  void Set(const Property& property, int32_t element, const std::string& text);

  // Reads.
  int32_t GetNumber(const Property& property, std::optional<int32_t> element = {});
  bool GetBool(const Property& property, std::optional<int32_t> element = {});
  std::string GetString(const Property& property, std::optional<int32_t> element = {});

  // Methods: AddItem (code 1) with the item and, when given, its index; Clear (code 10).
  void AddItem(std::string_view item, std::optional<int16_t> index = {});
  void Clear();

  // Attaches handler to the event of that name, replacing an earlier one; an empty handler
  // detaches. An unknown event name throws RuntimeError 422.
  void On(std::string_view event, EventHandler handler);

  // Sends a paint message, as when the window is uncovered.
  void Refresh();

  // The control's window and its rectangle (platform::GetWindowRect).
  WindowHandle Window() const;
  int16_t WindowWidth() const;
  int16_t WindowHeight() const;

  // The instance record, for tests (fetch again after every call, as the control does).
  void* Record() const;

  explicit Control(std::unique_ptr<ControlState> state);
  ~Control();
  ControlState& State() { return *state_; }

 private:
  std::unique_ptr<ControlState> state_;
};

// ---- Forms ----------------------------------------------------------------------------------

enum class Mode { Design, Run };

struct FormState;

class Form {
 public:
  const std::string& Name() const;
  Mode GetMode() const;
  uint16_t Segment() const;  // the upper 16 bits of its control handles
  bool IsOpen() const;

  // A new control of a registered class (any library), named from the model's default
  // name with the next free number ("Backup1", "Backup2"). Throws 423 for an unknown class,
  // 7 when its record or window cannot be made.
  Control& AddControl(std::string_view className);
  // The control of that name, or nullptr.
  Control* Find(std::string_view name);

  // Destroys every control (destroy message, then the host frees the string handles it
  // stored itself), then reports every string and counted-string handle of the form still
  // alive as a fault and frees it. Closing a closed form does nothing; closing a form from
  // inside an event of one of its controls throws 5.
  void Close();

  // Live string and counted-string handles made for this form (counted strings count for
  // the form whose control the host was serving when they were made).
  size_t LiveStrings() const;
  size_t LiveCountedStrings() const;
  // Handles that were still alive when the form closed.
  size_t LeakedAtClose() const;

  explicit Form(std::unique_ptr<FormState> state);
  ~Form();
  FormState& State() { return *state_; }

 private:
  std::unique_ptr<FormState> state_;
};

// ---- Libraries ------------------------------------------------------------------------------

// The five entries of a library linked into the program.
struct LibraryEntries {
  int (*LibMain)(uint16_t instance);
  int (*WEP)(int exitType);
  const ModelInfo* (*VBGETMODELINFO)(uint16_t version);
  int (*VBINITCC)(uint16_t version, int runtime);
  void (*VBTERMCC)();
};

struct LibraryState;

class Library {
 public:
  uint16_t Instance() const;  // the module's instance handle
  // Class names of the models it registered.
  std::vector<std::string> Classes() const;

  explicit Library(std::unique_ptr<LibraryState> state);
  ~Library();
  LibraryState& State() { return *state_; }

 private:
  std::unique_ptr<LibraryState> state_;
};

// ---- The application ------------------------------------------------------------------------

struct ApplicationState;

class Application {
 public:
  // Mode::Design is the design environment (libraries get run-time flag 0 and forms open
  // for design); Mode::Run a running program (flag 1). Only one Application at a time.
  explicit Application(Mode mode);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Mode GetMode() const;

  // Loads a shared object through platform::LoadLibrary: its load entry LibMain with the
  // instance handle, VBGETMODELINFO(0x0300), VBINITCC(0x0300, run-time flag). Throws 48
  // when it cannot be loaded, lacks an entry, or LibMain or VBINITCC returns 0.
  Library& LoadLibrary(const std::string& path);
  // The same for a library linked into the program: an instance from
  // platform::RegisterModule(resources), then the same calls through entries.
  Library& LoadLinkedLibrary(const LibraryEntries& entries,
                             const platform::ModuleResources* resources);
  // VBTERMCC, WEP(0), FreeLibrary. Forms with controls of its classes must be closed
  // first (else 5).
  void Unload(Library& library);

  // A new form of the application's mode; names "Form1", "Form2", ... when none is given.
  Form& OpenForm(std::string name = "");

 private:
  std::unique_ptr<ApplicationState> state_;
};

}  // namespace host
