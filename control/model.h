// model.h: how the library describes the KEEPSAKE control to the host.
//
// kModelInfo lists one model, kControlModel: class "KEEPSAKE", default name "Backup", a
// 298-byte instance record, bitmap 102, the procedure KEEPSAKECTLPROC, 49 properties (six
// standard ones of the host first, then Action at index 6 ... FileListRestore at 48) and
// the eight events of the event table. Default property and value property are Action,
// the default event is Progress; control version 3100.
#pragma once

#include <cstdint>

#include "host/library_model.h"
#include "keepsake.h"

namespace keepsake {

// The event table: name, parameter count, words (two per parameter), type codes and
// parameter text of each event, by index (kEventErrorQuery ... kEventEditRestoreList).
extern const host::EventInfo kEvents[kEventCount];
// The same records as the model's event list: kEventCount addresses, then nullptr.
extern const host::EventInfo* const kEventList[kEventCount + 1];

extern const host::PropertyListEntry kPropertyList[kPropertyCount + 1];  // ends with 0
extern const host::ControlModel kControlModel;
extern const host::ModelInfo kModelInfo;

}  // namespace keepsake
