// module_instance.cpp: the library's instance handle, module-wide as the library is.
#include "run/module_instance.h"

namespace keepsake {

static uint16_t gModuleInstance = 0;

uint16_t ModuleInstance() { return gModuleInstance; }

void SetModuleInstance(uint16_t instance) { gModuleInstance = instance; }

}  // namespace keepsake
