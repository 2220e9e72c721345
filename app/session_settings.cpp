// The options a session takes, and the progress line it reports to.
#include "app/session_settings.h"

#include "app/install_paths.h"
#include "app/progress.h"
#include "app/terminal.h"

namespace app {

driver::SessionSettings SessionSettingsOf(const Options& options) {
  EnableProgress(StderrIsTerminal() && !options.quiet);
  driver::SessionSettings settings;
  settings.library = LibraryPath();
  settings.language = static_cast<int16_t>(options.language);
  settings.messageBoxes = options.messageBoxes;
  settings.quiet = options.quiet;
  settings.threads = options.threads;
  settings.overwrite = options.overwrite;
  settings.userData = options.userData;
  return settings;
}

}  // namespace app
