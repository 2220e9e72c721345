// model.cpp: the control's model record, its property table and the model list.
#include "control/model.h"

#include "run/instance.h"
#include "control/procedure.h"

namespace keepsake {

using host::PropertyInfo;

// The types and flag sets that the rows of the property list name.
static constexpr uint32_t String = host::kTypeString;
static constexpr uint32_t Integer = host::kTypeInteger;
static constexpr uint32_t Long = host::kTypeLong;
static constexpr uint32_t Boolean = host::kTypeBoolean;
static constexpr uint32_t Enum = host::kTypeEnum;
static constexpr uint32_t WriteMessage = 0x02C00;  // Action: the write runs the control
static constexpr uint32_t Setting = 0x12200;       // saved, stored and served by the host
static constexpr uint32_t ReadOnly = 0x03800;      // a run's output, served by the host
static constexpr uint32_t ListRead = 0x05900;      // array, reads reach the control
static constexpr uint32_t ListWrite = 0x04D00;     // array, reads and writes reach it

// The one enumeration is Language.
static constexpr char kLanguageTexts[] = "0 - English\0" "1 - German\0";
static constexpr const char* EnumTexts(uint32_t type) {
  return type == Enum ? kLanguageTexts : nullptr;
}

// A record property has the offset of its field; a list property has none.
#define RECORD_ROW(name, kind, type)                                                      \
  {#name, kind | type, static_cast<uint8_t>(offsetof(ControlInstance, name)), 0, 0, \
   EnumTexts(type), static_cast<uint8_t>(type == Enum ? 2 : 0)},
#define LIST_ROW(name, kind, type) {#name, kind | type, 0, 0, 0, nullptr, 0},

static const PropertyInfo kProperties[] = {KEEPSAKE_PROPERTIES(RECORD_ROW, LIST_ROW)};

#undef RECORD_ROW
#undef LIST_ROW

static_assert(sizeof kProperties / sizeof kProperties[0] == kPropertyCount - kStandardPropertyCount);

#define P(n) reinterpret_cast<host::PropertyListEntry>(&kProperties[n])

const host::PropertyListEntry kPropertyList[kPropertyCount + 1] = {
    host::kStdName, host::kStdIndex, host::kStdParent, host::kStdTag, host::kStdLeft,
    host::kStdTop,  P(0),  P(1),  P(2),  P(3),  P(4),  P(5),  P(6),  P(7),  P(8),  P(9),
    P(10), P(11), P(12), P(13), P(14), P(15), P(16), P(17), P(18), P(19), P(20), P(21),
    P(22), P(23), P(24), P(25), P(26), P(27), P(28), P(29), P(30), P(31), P(32), P(33),
    P(34), P(35), P(36), P(37), P(38), P(39), P(40), P(41), P(42), 0,
};

#undef P

const host::ControlModel kControlModel = {
    0x0300,                   // model version
    0x000000B0,               // model flags
    KEEPSAKECTLPROC,          // control procedure
    3,                        // redraw on vertical and horizontal resizing
    0x40800000,               // child window with a thin border
    sizeof(ControlInstance),  // 298
    102,                      // bitmap
    "Backup",
    "KEEPSAKE",
    nullptr,
    kPropertyList,
    kEventList,
    kPropAction,     // default property
    kEventProgress,  // default event
    kPropAction,     // value property
    3100,
};

static const host::ControlModel* const kModels[] = {&kControlModel, nullptr};

const host::ModelInfo kModelInfo = {0x0300, kModels};

}  // namespace keepsake
