// A set written by another program that embeds the control through the host, holding the
// paths it was given: a drive and a leading "\" are dropped, a climb out is refused, and
// nothing is written outside --to.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/application.h"
#include "keepsake.h"
#include "platform/machine.h"
#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::TempFolder;
using apptest::WriteFile;

// Builds the set through the host with drive C's current folder at \a\b, then restores it with the
// command two folders down, so that a climb out would still land inside the temporary folder and
// be seen.
TEST(UnsafeSet, DrivesAndLeadingSeparatorsAreDroppedAndClimbsRefused) {
  TempFolder t;
  WriteFile(t / "src/x", "root x");
  WriteFile(t / "src/DATA/A.TXT", "data a");
  WriteFile(t / "src/a/b/good.txt", "good");
  WriteFile(t / "d/REPORT.TXT", "report");
  fs::create_directories(t / "pile/disk1");
  {
    platform::Machine machine;
    platform::Install(machine);
    machine.MapFixed('C', t / "src");
    machine.MapFixed('D', t / "d");
    machine.SetCurrentDrive('C');
    // From here good.txt means src/a/b/good.txt, while both ..\..\x and \x reach src/x.
    machine.SetCurrentDirectory('C', "\\a\\b");
    machine.MapRemovable('A');
    machine.Insert('A', platform::FloppyDisk(t / "pile/disk1", platform::Floppy::k1440K));
    host::Application app(host::Mode::Run);
    app.LoadLibrary(KEEPSAKE_VBX);
    host::Form& form = app.OpenForm();
    host::Control& backup = form.AddControl("KEEPSAKE");
    backup.Set("BackupStartPath", "A:\\BACKUP");
    for (const char* path : {"good.txt", "..\\..\\x", "C:\\DATA\\A.TXT", "D:\\REPORT.TXT", "\\x"})
      backup.AddItem(path);
    backup.Set("Action", keepsake::kActionBackup);
    ASSERT_EQ(backup.GetNumber("Result"), keepsake::kResultDone);
    form.Close();
  }
  fs::create_directories(t / "deep/er");
  apptest::Outcome run = apptest::Keepsake({"restore", "--disks", "../../pile", "--to", "out"}, t / "deep/er");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "..\\..\\x: skipped")) << run.err;
  // Three paths lose a drive or a leading separator, yet the notice must appear once, so the
  // search goes on behind the first match.
  size_t said = run.err.find("removing the leading drive");
  EXPECT_NE(said, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("removing the leading drive", said + 1), std::string::npos) << "said once";
  // Five paths were added and one is refused; x comes from the \x entry.
  EXPECT_TRUE(Contains(run.out, "restored 4 files")) << run.out;
  EXPECT_EQ(apptest::Tree(t / "deep/er/out"),
            (std::vector<std::pair<std::string, std::string>>{
                {"DATA/A.TXT", "data a"}, {"REPORT.TXT", "report"}, {"good.txt", "good"}, {"x", "root x"}}));
  // Walks the whole temporary folder; rfind with position 0 tests for a prefix, so any file
  // outside the inputs, the pile and out fails.
  for (const auto& [path, content] : apptest::Tree(t.Path()))
    EXPECT_TRUE(path.rfind("src/", 0) == 0 || path.rfind("pile/", 0) == 0 || path.rfind("d/", 0) == 0 ||
                path.rfind("deep/er/out/", 0) == 0)
        << path;
}
