// library_model.h: the records by which a control library describes its controls to the host,
// and the entries that the host calls in the library.
//
// A library exports, by these names (extern "C"):
//   int      LibMain(uint16_t instance);                  load entry; 1 = success
//   int      WEP(int exitType);                           exit procedure; returns 1
//   const ModelInfo* VBGETMODELINFO(uint16_t version);    the library's models
//   int      VBINITCC(uint16_t version, int runtime);     one use begins; non-zero = success
//   void     VBTERMCC();                                  that use ends
// VBINITCC registers each model with HostRegisterModel (host.h). runtime is 0 in the
// design environment, non-zero when a program runs.
//
// Addresses that were 16 or 32 bits wide in the 16-bit records are pointers here; every
// other field keeps its width and order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

using ControlHandle = uint32_t;  // upper 16 bits name the form
using WindowHandle = uint16_t;
// Long message parameter: a 32-bit value, or the address of a host block (pointer-sized).
using LongParam = intptr_t;

using ControlProc = int32_t (*)(ControlHandle control, WindowHandle window, uint16_t message,
                                uint16_t word, LongParam value);

// Property data types (low byte of the flags).
inline constexpr uint32_t kTypeString = 1;
inline constexpr uint32_t kTypeInteger = 2;
inline constexpr uint32_t kTypeLong = 3;
inline constexpr uint32_t kTypeBoolean = 4;
inline constexpr uint32_t kTypeEnum = 6;
inline constexpr uint32_t kTypeMask = 0xFF;
// Property flag bits.
inline constexpr uint32_t kFlagArray = 0x00100;
inline constexpr uint32_t kFlagSetInRecord = 0x00200;
inline constexpr uint32_t kFlagSetMessage = 0x00400;
inline constexpr uint32_t kFlagRuntimeOnly = 0x00800;
inline constexpr uint32_t kFlagReadOnlyRuntime = 0x01000;
inline constexpr uint32_t kFlagGetFromRecord = 0x02000;
inline constexpr uint32_t kFlagGetMessage = 0x04000;
inline constexpr uint32_t kFlagSaved = 0x10000;

struct PropertyInfo {
  const char* name;
  uint32_t flags;
  uint8_t offset;  // byte offset of the value in the instance record
  uint8_t info;
  int32_t defaultValue;
  const char* enumTexts;  // zero-terminated texts one after another, ended by an empty one
  uint8_t enumBound;      // values from 0 to enumBound - 1 are valid
};

// An entry of a property list: the address of a PropertyInfo, or a negative code that
// names one of the host's standard properties. The list ends with 0.
using PropertyListEntry = intptr_t;

// Standard property codes.
inline constexpr PropertyListEntry kStdName = -1;
inline constexpr PropertyListEntry kStdIndex = -2;
inline constexpr PropertyListEntry kStdLeft = -6;
inline constexpr PropertyListEntry kStdTop = -7;
inline constexpr PropertyListEntry kStdParent = -13;
inline constexpr PropertyListEntry kStdTag = -26;

// Event parameter type codes.
inline constexpr uint16_t kParamInteger = 1;
inline constexpr uint16_t kParamDouble = 4;
inline constexpr uint16_t kParamString = 6;

struct EventInfo {
  const char* name;
  uint16_t parameterCount;
  uint16_t parameterWords;
  const uint16_t* parameterTypes;
  const char* parameterText;
  uint32_t flags;
};

struct ControlModel {
  uint16_t version;  // 0x0300
  uint32_t flags;
  ControlProc procedure;
  uint16_t classStyle;
  uint32_t windowStyle;
  uint16_t instanceSize;
  uint16_t bitmapId;
  const char* defaultName;
  const char* className;
  const char* parentClassName;
  const PropertyListEntry* properties;  // ends with 0
  const EventInfo* const* events;       // ends with nullptr
  uint8_t defaultProperty;
  uint8_t defaultEvent;
  uint8_t valueProperty;
  uint16_t controlVersion;
};

struct ModelInfo {
  uint16_t version;  // 0x0300
  const ControlModel* const* models;  // ends with nullptr
};

// Messages that the host sends to a control procedure.
inline constexpr uint16_t kMsgCreate = 0x0001;
inline constexpr uint16_t kMsgDestroy = 0x0002;
inline constexpr uint16_t kMsgMove = 0x0003;
inline constexpr uint16_t kMsgSize = 0x0005;
inline constexpr uint16_t kMsgPaint = 0x000F;
inline constexpr uint16_t kMsgNcCreate = 0x0081;
inline constexpr uint16_t kMsgGetProperty = 0x1003;
inline constexpr uint16_t kMsgSetProperty = 0x1005;
inline constexpr uint16_t kMsgMethod = 0x1011;

// Method codes of the method message.
inline constexpr uint16_t kMethodAddItem = 1;
inline constexpr uint16_t kMethodClear = 10;

// Block of an array property access: the value at byte 0 (stored by the control for a
// read; the new value for a write) and the element index at byte 8.
struct PropertyDataBlock {
  int32_t data;
  int16_t indexCount;
  int16_t indexType;
  int32_t index;  // its low 16 bits, unsigned, are the element
};
static_assert(sizeof(PropertyDataBlock) == 12);
static_assert(offsetof(PropertyDataBlock, index) == 8);

// Block of a method call: slot 0 holds the number of slots, itself included; then one
// 32-bit value per argument (a string argument is a value for HostLockArgument).
struct ArgumentBlock {
  int32_t slots[3];
};

// Visual Basic's run-time error numbers that results of property and method messages use.
inline constexpr int32_t kErrIllegalFunctionCall = 5;
inline constexpr int32_t kErrOutOfMemory = 7;
inline constexpr int32_t kErrInvalidPropertyValue = 380;
inline constexpr int32_t kErrInvalidArrayIndex = 381;
inline constexpr int32_t kErrPropertyReadOnly = 383;
inline constexpr int32_t kErrMethodNotApplicable = 421;

}  // namespace host
