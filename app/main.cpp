// keepsake: back up files onto disks, list, verify and restore backup sets, through the
// KEEPSAKE control on a form of the host.
#include <cstdio>
#include <exception>

#include "app/commands.h"
#include "app/install_paths.h"
#include "app/messages.h"
#include "app/options.h"
#include "driver/session.h"
#include "app/terminal.h"
#include "host/application.h"

int main(int argc, char** argv) {
  app::Options options;
  if (std::optional<int> status = app::ParseOptions(argc, argv, options)) return *status;
  app::CatchInterrupt();
  try {
    switch (options.command) {
      case app::Command::Backup:
        return app::BackupCommand(options);
      case app::Command::List:
        return options.records ? app::ListRecordsCommand(options) : app::ListCommand(options);
      case app::Command::Version:
        return app::VersionCommand();
      case app::Command::Verify:
        if (std::string disk; app::SingleDisk(options, &disk)) return app::VerifyDiskCommand(options, disk);
        return app::RestoreCommand(options);
      case app::Command::Restore:
        return app::RestoreCommand(options);
      case app::Command::Salvage:
        return app::SalvageCommand(options);
    }
  } catch (const host::RuntimeError& error) {
    if (error.Number() == host::kErrLoadingLibrary)
      app::SayError(app::Fill(app::Msg::LoadFailed, {app::LibraryPath(), error.what()}));
    else
      app::SayError(app::Fill(app::Msg::HostError, {std::to_string(error.Number()), error.what()}));
  } catch (const std::exception& error) {
    app::SayError(error.what());  // out of memory, say: still said as the command's error
  }
  return 1;
}
