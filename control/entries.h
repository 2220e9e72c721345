// entries.h: the entries that the host calls in the library, exported by these names.
//
// - LibMain(instance): keeps the module's instance handle; returns 1.
// - WEP(exitType): returns 1, nothing else.
// - VBGETMODELINFO(version): the library's ModelInfo, whatever version is asked for.
// - VBINITCC(version, runtime): counts one more use; in the design environment (runtime 0)
//   loads the design-time picture once for all uses (0 when it cannot be loaded, the use
//   still counted); then registers the model and returns the registration's result.
// - VBTERMCC(): ends one use; the last one releases the picture.
// - ModuleResources(): the module's string table and bitmaps, for the platform's resource
//   services when the library is loaded from its file.
#pragma once

#include <cstdint>

#include "host/library_model.h"
#include "platform/resources.h"

extern "C" {
int LibMain(uint16_t instance);
int WEP(int exitType);
const host::ModelInfo* VBGETMODELINFO(uint16_t version);
int VBINITCC(uint16_t version, int runtime);
void VBTERMCC();
const platform::ModuleResources* ModuleResources();
}
