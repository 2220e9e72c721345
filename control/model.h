// model.h: how the library describes the KEEPSAKE control to the host.
//
// kModelInfo lists one model, kControlModel: class "KEEPSAKE", default name "Backup", a
// 298-byte instance record, bitmap 102, the procedure KEEPSAKECTLPROC, 49 properties (six
// standard ones of the host first, then Action at index 6 ... FileListRestore at 48) and
// the eight events of the event table. Default property and value property are Action,
// the default event is Progress; control version 3100.
#pragma once

#include <cstdint>

#include "host/model.h"

namespace keepsake {

// Positions in the property list that the control procedure handles itself.
inline constexpr uint16_t kPropAction = 6;
inline constexpr uint16_t kPropertyCount = 49;

extern const host::PropertyListEntry kPropertyList[kPropertyCount + 1];  // ends with 0
extern const host::ControlModel kControlModel;
extern const host::ModelInfo kModelInfo;

}  // namespace keepsake
