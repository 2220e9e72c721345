// A set whose stored paths climb out, made by a program that embeds the control through
// the host: the command must skip those files and write nothing outside --to.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/application.h"
#include "platform/machine.h"
#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::TempFolder;
using apptest::WriteFile;

TEST(UnsafeSet, StoredPathsOutsideTheTargetAreSkipped) {
  TempFolder t;
  WriteFile(t / "src/x", "outside");
  WriteFile(t / "src/a/b/good.txt", "good");
  fs::create_directories(t / "pile/disk1");
  {
    platform::Machine machine;
    platform::Install(machine);
    machine.MapFixed('C', t / "src");
    machine.SetCurrentDrive('C');
    machine.SetCurrentDirectory('C', "\\a\\b");
    machine.MapRemovable('A');
    machine.Insert('A', platform::FloppyDisk(t / "pile/disk1", platform::Floppy::k1440K));
    host::Application app(host::Mode::Run);
    app.LoadLibrary(KEEPSAKE_VBX);
    host::Form& form = app.OpenForm();
    host::Control& backup = form.AddControl("KEEPSAKE");
    backup.Set("BackupStartPath", "A:\\BACKUP");
    for (const char* path : {"good.txt", "..\\..\\x", "C:\\x", "\\x"}) backup.AddItem(path);
    backup.Set("Action", 1);
    ASSERT_EQ(backup.GetNumber("Result"), -1);
    form.Close();
  }
  fs::create_directories(t / "deep/er");
  apptest::Outcome run = apptest::Keepsake({"restore", "--disks", "../../pile", "--to", "out"}, t / "deep/er");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "..\\..\\x")) << run.err;
  EXPECT_TRUE(Contains(run.err, "C:\\x")) << run.err;
  EXPECT_EQ(apptest::ReadFile(t / "deep/er/out/good.txt"), "good");
  auto tree = apptest::Tree(t.Path());
  for (const auto& [path, content] : tree)
    EXPECT_TRUE(path.rfind("src/", 0) == 0 || path.rfind("pile/", 0) == 0 || path == "deep/er/out/good.txt")
        << path;
}
