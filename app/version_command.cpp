// keepsake --version: the command's version, and the control's as its model states it.
#include <cstdio>

#include "app/commands.h"
#include "app/install_paths.h"
#include "app/messages.h"
#include "host/application.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace app {

// Prints the command's own version first, so that it is shown even when the control cannot be
// loaded; that failure is reported and gives status 1.
int VersionCommand() {
  std::printf("keepsake %s\n", KEEPSAKE_VERSION);
  platform::Machine machine;
  platform::Install(machine);
  std::string path = LibraryPath();
  int status = 0;
  try {
    // Lives inside the try block, so it is destroyed, on failure too, before Uninstall below.
    host::Application application(host::Mode::Run);
    host::Library& library = application.LoadLibrary(path);
    auto modelInfo = reinterpret_cast<const host::ModelInfo* (*)(uint16_t)>(
        platform::GetProcAddress(library.Instance(), "VBGETMODELINFO"));
    // Without the entry point, or when it returns null, no control line is printed and status
    // stays 0.
    const host::ModelInfo* info = modelInfo != nullptr ? modelInfo(0x0300) : nullptr;
    // models ends with a null pointer. A controlVersion of 1250 prints as 1.2, its last two digits
    // dropped.
    for (const host::ControlModel* const* model = info != nullptr ? info->models : nullptr;
         model != nullptr && *model != nullptr; ++model)
      std::printf("control %s %u.%u (%s)\n", (*model)->className, (*model)->controlVersion / 1000u,
                  (*model)->controlVersion % 1000u / 100u, path.c_str());
  } catch (const host::RuntimeError& error) {
    SayError(Fill(Msg::LoadFailed, {path, error.what()}));
    status = 1;
  }
  platform::Uninstall();
  return status;
}

}  // namespace app
