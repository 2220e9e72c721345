// message_text.h: the finished text of an error message or a disk prompt.
//
// BuildMessageText loads string 1000 * Language + number of the module into 100 bytes and
// fills its placeholder: "%u" of 19 with WrongDiskNumber and of 101 with DiskNumber (both
// as unsigned numbers), "%s" of 24 with the text of FilePath (cut in its middle with "..."
// when the text would pass 199 bytes). Any other number is used as loaded. When the string
// cannot be loaded the text is kResourceLoadError and nothing is filled in. text holds
// kMessageTextSize bytes; the result is always zero-terminated.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace keepsake {

void BuildMessageText(host::ControlHandle control, uint16_t number, char* text);

// The module whose string table the texts come from: the library's own, handed over by its
// load entry. 0 until then, and no text loads.
void SetMessageModule(uint16_t instance);

}  // namespace keepsake
