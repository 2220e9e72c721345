// procedure.h: KEEPSAKECTLPROC, the control procedure that the host calls for every message
// of a KEEPSAKE control.
//
// Handled here (then, where marked, passed on to HostDefaultProc, whose result is returned):
// - destroy (2): the file list and the fourteen control-owned strings are released; passed on.
// - size (5): the window is kept at BitmapWidth x BitmapHeight, position and z-order kept
//   (0 x 0 when no picture is loaded); passed on.
// - paint (15): the design-time picture; passed on.
// - non-client create (0x81): QueryOverwrite = 1; passed on.
// - get property (0x1003): indexes 41 to 48 (the file-list arrays) are served here;
//   others passed on.
// - set property (0x1005): Action (6) and FileListRestore (48) are served here; others
//   passed on.
// - method (0x1011): AddItem (1, with exactly two arguments) and Clear (10); other codes,
//   and AddItem with another argument count, passed on.
// Every other message goes to HostDefaultProc unchanged.
//
// Results of the property and method messages: 0, or 5 while a run is active (Action,
// AddItem and Clear), and for FileListRestore written outside Action 3; 7 when the list
// runs out of memory; 380 for an Action other than 1 to 4; 381 for an element outside the
// file list. Writing Action 1 to 4 runs the backup or restore inside the write and returns
// 0 whatever the run's outcome (it is in Result).
#pragma once

#include <cstdint>

#include "host/library_model.h"

extern "C" int32_t KEEPSAKECTLPROC(host::ControlHandle control, host::WindowHandle window,
                                   uint16_t message, uint16_t word, host::LongParam value);
