// module_instance.h: the library's instance handle, which the load entry keeps so that the
// control can reach the module's resources (string table, bitmaps). 0 until it is set.
#pragma once

#include <cstdint>

namespace keepsake {

uint16_t ModuleInstance();
// Called by the load entry with the instance handle it is given.
void SetModuleInstance(uint16_t instance);

}  // namespace keepsake
