// install_paths.h: where the command finds the control library, in the build folder and
// once installed, wherever the installed tree was put.
//
// In this order: $KEEPSAKE_VBX when set (an override, for a library kept elsewhere);
// KEEPSAKE.VBX beside the program (the build folder); KEEPSAKE.VBX in the library folder
// of the install, found from the program's own location (bin/../lib/keepsake), so that an
// installed or moved tree needs no variable.
#pragma once

#include <string>

namespace app {

// The control library's path: the first of the above that exists, else the installed one.
std::string LibraryPath();

}  // namespace app
