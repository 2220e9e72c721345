// session_settings.h: the driver's session as the command line asks for it.
#pragma once

#include "app/options.h"
#include "driver/session.h"

namespace app {

// The settings of a session from the options; turns the progress line on when standard
// error is a terminal and --quiet is not given.
driver::SessionSettings SessionSettingsOf(const Options& options);

}  // namespace app
