// entries.cpp: load and unload of the library, and the uses that hosts make of it.
#include "control/entries.h"

#include "control/model.h"
#include "control/module_state.h"
#include "host/host.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "run/message_text.h"

using namespace keepsake;

extern "C" int LibMain(uint16_t instance) {
  Module().ModuleInstance = instance;
  SetMessageModule(instance);
  return 1;
}

extern "C" int WEP(int) { return 1; }

extern "C" const host::ModelInfo* VBGETMODELINFO(uint16_t) { return &kModelInfo; }

extern "C" int VBINITCC(uint16_t, int runtime) {
  ModuleState& module = Module();
  // Counted ahead of the early return below, so a call that fails to load the picture still needs
  // its own VBTERMCC before UseCount can come back to 0.
  module.UseCount++;
  // BitmapLoaded decides, not UseCount: with a runtime host first and a design host second,
  // UseCount is already 2 here and the picture still has to be loaded.
  if (runtime == 0 && module.BitmapLoaded == 0) {
    module.DesignBitmap = platform::LoadBitmap(module.ModuleInstance, kDesignBitmapId);
    if (module.DesignBitmap == 0) return 0;
    platform::GetBitmapSize(module.DesignBitmap, &module.BitmapWidth, &module.BitmapHeight);
    module.BitmapLoaded = 1;
  }
  return host::HostRegisterModel(module.ModuleInstance, &kControlModel);
}

extern "C" void VBTERMCC() {
  ModuleState& module = Module();
  module.UseCount--;
  // UseCount can reach 0 with no picture loaded, when only runtime hosts came.
  if (module.UseCount == 0 && module.BitmapLoaded == 1) {
    platform::DeleteObject(module.DesignBitmap);
    module.DesignBitmap = 0;
    // KeepBitmapSize reads the size without asking BitmapLoaded, so it must go with the picture.
    module.BitmapWidth = 0;
    module.BitmapHeight = 0;
    module.BitmapLoaded = 0;
  }
}

extern "C" const platform::ModuleResources* ModuleResources() { return KeepsakeResources(); }
