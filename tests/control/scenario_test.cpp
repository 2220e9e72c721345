// scenario_test.cpp: a day of use, as a program embedding the control goes about it: back
// up a folder tree onto 1.44M disks, show the set's catalogue, restore two chosen files,
// restore everything elsewhere; in English with events and in German with message boxes.
#include <gtest/gtest.h>

#include <set>

#include "platform/platform.h"
#include "tests/rig/rig.h"

namespace {

// Drives the control through its actions: 1 writes the set, 4 fetches the catalogue, 3 restores a
// chosen part and 2 restores everything. Day prepares the files, the start path and the event
// handlers, and each test then runs actions in sequence, later ones relying on the disks that
// earlier ones wrote. Events pile up in the rig's log until ClearLog, so counts and disk prompts
// are those since the last clear.
const char* const kFiles[] = {
    "C:\\WORK\\REPORT.TXT",        "C:\\WORK\\DATA\\MEASURE.BIN", "C:\\WORK\\DATA\\EMPTY.DAT",
    "C:\\WORK\\LETTERS\\MAY.TXT", "C:\\WORK\\PHOTO.BMP",
};

// A stored user text as the application wrote it: the control hands back the whole field,
// padded with zero bytes.
std::string UserText(const std::string& field) { return field.substr(0, field.find('\0')); }

// The day's tree: more than one disk of data that does not compress, some text that does,
// an empty file, files in subfolders.
struct Day : rig::Rig {
  explicit Day(rig::Options options = {}) : rig::Rig(options) {
    WriteFile(kFiles[0], rig::Bytes(300000, 1));
    // Together with PHOTO.BMP this makes 2,300,000 bytes that do not shrink, too much for one
    // 1.44M disk but not for two.
    WriteFile(kFiles[1], rig::Bytes(1400000, 2, rig::Content::Random));
    WriteFile(kFiles[2], "");
    WriteFile(kFiles[3], rig::Bytes(50000, 3));
    WriteFile(kFiles[4], rig::Bytes(900000, 4, rig::Content::Random));
    // Added in the order of kFiles, which is the order the catalogue is later expected to list
    // them in.
    for (const char* file : kFiles) AddItem(file);
    Set("BackupStartPath", std::string("A:\\DAY.001"));
    InsertOnPrompts();
    On("GetUser", [](host::EventArgs& args, int) {
      args.SetInteger("Int1", 1994);
      args.SetDouble("Double1", 2.5);
      args.SetString("Str1", "ACME");
      args.SetString("Str2", "Payroll");
    });
    // Only the application's own sets are restored.
    On("CheckUser", [](host::EventArgs& args, int) {
      // Str1 arrives padded with zero bytes, so comparing it directly with ACME would refuse even
      // the right set. Setting Cancel to -1 is the refusal.
      if (args.Integer("Int1") != 1994 || UserText(args.String("Str1")) != "ACME") {
        args.SetInteger("Cancel", -1);
      }
    });
  }

  rig::Tree Folder(const std::string& name) { return ReadTree(FixedFolder() + "/" + name); }

  // GetDestination moves every restored file from C:\WORK into folder.
  void RestoreInto(const std::string& folder) {
    // The empty suffix makes the folder itself ahead of its subfolders. Restored paths keep the
    // subfolders of C:\WORK, so these must match the tree in kFiles.
    for (const char* sub : {"", "\\DATA", "\\LETTERS"}) MakeFolder("C:\\" + folder + sub);
    On("GetDestination", [folder](host::EventArgs& args, int) {
      std::string path = args.String("Path");
      // Swaps the first 7 characters for the new folder: C:\WORK\DATA\EMPTY.DAT becomes
      // C:\COPY\DATA\EMPTY.DAT. Paths must therefore begin with C:\WORK.
      args.SetString("Path", "C:\\" + folder + path.substr(std::string("C:\\WORK").size()));
    });
  }

  // Lists the disk prompts in the order they fired, with 0 standing for a request for the last
  // disk, so {0, 1, 2} reads as last disk, then 1, then 2.
  std::vector<int16_t> AskedDisks() const {
    std::vector<int16_t> disks;
    for (const auto& event : Events()) {
      if (event.name == "GetNextDisk") disks.push_back(event.Integer("DiskNumber"));
      if (event.name == "GetLastDisk") disks.push_back(0);
    }
    return disks;
  }
};

TEST(Scenario, ADayOfUseInEnglishWithEvents) {
  Day day;
  // Taken before any action, as the reference for both the restored copies and the untouched
  // originals.
  rig::Tree work = day.Folder("WORK");

  ASSERT_EQ(day.Action(1), 0);
  EXPECT_EQ(day.Number("Result"), -1);
  EXPECT_EQ(day.Count("ErrorQuery"), 0);
  EXPECT_EQ(day.AskedDisks(), (std::vector<int16_t>{1, 2}));
  // One GetUser for each disk written; the two checks below show it following the disk's prompt.
  EXPECT_EQ(day.Count("GetUser"), 2);
  EXPECT_EQ(day.Events().front().name, "GetNextDisk");
  EXPECT_EQ(day.Events()[1].name, "GetUser");
  // The uncompressed total: 300,000 + 1,400,000 + 0 + 50,000 + 900,000.
  EXPECT_EQ(day.Number("BackupSize"), 2650000);
  EXPECT_EQ(day.Number("FileNums"), 5);
  EXPECT_EQ(day.Text("BackupName"), "DAY");
  // The extension moves on with the disks, from the .001 of the start path to that of the last
  // volume written.
  EXPECT_EQ(day.Text("BackupExt"), ".002");
  EXPECT_EQ(day.LastUsedDisk(), 2);
  EXPECT_TRUE(rig::Rig::ReadTree(day.DiskFolder(1)).count("DAY.001"));
  EXPECT_TRUE(rig::Rig::ReadTree(day.DiskFolder(2)).count("DAY.002"));

  // The catalogue, shown through the array properties.
  day.Eject();
  day.ClearLog();
  ASSERT_EQ(day.Action(4), 0);
  EXPECT_EQ(day.Number("Result"), 1);
  EXPECT_EQ(day.AskedDisks(), (std::vector<int16_t>{0}));
  ASSERT_EQ(day.Count("CheckUser"), 1);
  EXPECT_EQ(day.Last("CheckUser")->Integer("Int1"), 1994);
  EXPECT_EQ(day.Last("CheckUser")->Double("Double1"), 2.5);
  // The field holds 30 bytes: 7 characters of text and 23 zeros.
  EXPECT_EQ(day.Last("CheckUser")->String("Str2"), std::string("Payroll").append(23, '\0'));
  std::vector<rig::ListEntry> list = day.FileList();
  ASSERT_EQ(list.size(), std::size(kFiles));
  const int32_t sizes[] = {300000, 1400000, 0, 50000, 900000};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].path, kFiles[i]);
    EXPECT_EQ(list[i].size, sizes[i]) << kFiles[i];
    EXPECT_TRUE(list[i].restore) << kFiles[i];
    EXPECT_FALSE(list[i].date.empty());
    EXPECT_FALSE(list[i].time.empty());
  }
  EXPECT_EQ(list[0].diskNumber, 1);
  EXPECT_EQ(list[4].diskNumber, 2);
  EXPECT_LT(list[0].compressedSize, 300000);

  // Two chosen files, into their own folder.
  day.ClearLog();
  std::set<std::string> chosen = {kFiles[0], kFiles[4]};
  std::vector<int32_t> answers;
  day.On("EditRestoreList", [&](host::EventArgs&, int) {
    int32_t count = day.Number("FileListCount");
    for (int32_t i = 0; i < count; ++i) {
      answers.push_back(rig::Rig::Try([&] {
        // Entries start out marked for restoring, so the three files not chosen have to be cleared
        // here.
        day.Control().Set("FileListRestore", i, chosen.count(day.Text("FileListPath", i)) > 0);
      }));
    }
    answers.push_back(day.Number("SelectedFiles"));
  });
  day.RestoreInto("CHOSEN");
  ASSERT_EQ(day.Action(3), 0);
  // Five property writes without an error, one for each entry, then the two files still selected.
  EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(day.Number("Result"), -1);
  // The last disk comes first because it holds the catalogue; then disk 1 is needed for REPORT.TXT
  // and disk 2 for PHOTO.BMP.
  EXPECT_EQ(day.AskedDisks(), (std::vector<int16_t>{0, 1, 2}));
  EXPECT_EQ(day.Folder("CHOSEN"),
            (rig::Tree{{"REPORT.TXT", work["REPORT.TXT"]}, {"PHOTO.BMP", work["PHOTO.BMP"]}}));

  // Everything, into another folder.
  day.ClearLog();
  // Handlers stay in place between actions, so the one that chooses two files is removed before
  // everything is restored.
  day.On("EditRestoreList", nullptr);
  day.RestoreInto("COPY");
  day.Eject();
  ASSERT_EQ(day.Action(2), 0);
  EXPECT_EQ(day.Number("Result"), -1);
  EXPECT_EQ(day.AskedDisks(), (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(day.Count("GetDestination"), 5);
  EXPECT_EQ(day.Number("FileListCount"), 5);
  EXPECT_EQ(day.Folder("COPY"), work);
  EXPECT_EQ(day.Folder("WORK"), work);
  EXPECT_TRUE(day.Boxes().empty());
}

TEST(Scenario, ADayOfUseInGermanWithMessageBoxes) {
  Day day;
  day.Set("Language", 1);
  // Disk prompts now appear as message boxes instead of events, while GetUser and CheckUser still
  // fire.
  day.Set("DefaultEvents", 1);
  rig::Tree work = day.Folder("WORK");
  ASSERT_EQ(day.Action(1), 0);
  EXPECT_EQ(day.Number("Result"), -1);
  EXPECT_EQ(day.Count("GetNextDisk"), 0);
  EXPECT_EQ(day.Count("GetUser"), 2);
  ASSERT_EQ(day.Boxes().size(), 2u);
  EXPECT_EQ(day.Boxes()[0].text, "Bitte Diskette 1 einlegen");
  EXPECT_EQ(day.Boxes()[1].text, "Bitte Diskette 2 einlegen");
  EXPECT_EQ(day.Boxes()[0].caption, "KEEPSAKE");
  EXPECT_EQ(day.Boxes()[0].type, 1);

  // Restore in place over a changed file: the control asks, and Yes overwrites.
  day.WriteFile(kFiles[0], "changed");
  day.ClearLog();
  day.OnBox([](const rig::BoxRecord& box) {
    // Type 3 is the overwrite question; the other boxes are disk prompts, which go on with OK.
    return box.type == 3 ? platform::kIdYes : platform::kIdOk;
  });
  day.Eject();
  ASSERT_EQ(day.Action(2), 0);
  EXPECT_EQ(day.Number("Result"), -1);
  EXPECT_EQ(day.Boxes().front().text, "Bitte Diskette 1 einlegen");
  std::vector<std::string> questions;
  for (const auto& box : day.Boxes()) {
    if (box.type == 3) questions.push_back(box.text);
  }
  // All five files still exist, so each one is asked about, not just the changed one.
  ASSERT_EQ(questions.size(), std::size(kFiles));
  // The literal is split after \xBC because the b that follows is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(questions[0],
            "C:\\WORK\\REPORT.TXT existiert schon. Soll sie \xC3\xBC" "berschrieben werden ?");
  EXPECT_EQ(day.Folder("WORK"), work);
  // A full restore checks the user fields on both disks, where showing the catalogue checked them
  // once.
  EXPECT_EQ(day.Count("CheckUser"), 2);

  // The catalogue asks for the last disk, in German too.
  day.Eject();
  ASSERT_EQ(day.Action(4), 0);
  EXPECT_EQ(day.Number("Result"), 1);
  EXPECT_NE(day.Boxes().back().text.find("letzte Diskette"), std::string::npos);
}

TEST(Scenario, ASetOfAnotherApplicationIsNotRestored) {
  Day day;
  ASSERT_EQ(day.Action(1), 0);
  // Takes the place of Day's handler; the set carries ACME, so this one always cancels.
  day.On("CheckUser", [](host::EventArgs& args, int) {
    if (UserText(args.String("Str1")) != "OTHER") args.SetInteger("Cancel", -1);
  });
  day.RestoreInto("COPY");
  day.Eject();
  ASSERT_EQ(day.Action(2), 0);
  // A refused set is no error of the action, which returned 0 above; it shows only in Result,
  // which is 0 instead of -1.
  EXPECT_EQ(day.Number("Result"), 0);
  EXPECT_EQ(day.Count("GetDestination"), 0);
  EXPECT_TRUE(day.Folder("COPY").empty());
  EXPECT_EQ(day.OpenFiles(), 0u);
}

TEST(Scenario, TheModuleFileWorksLikeTheLinkedControl) {
  rig::Options options;
  options.load = rig::Load::Module;
  rig::Rig rig(options);
  rig.WriteFile("C:\\NOTES.TXT", rig::Bytes(40000, 9));
  rig.AddItem("C:\\NOTES.TXT");
  rig.Set("BackupStartPath", std::string("A:\\NOTES.001"));
  rig.InsertOnPrompts();
  ASSERT_EQ(rig.Action(1), 0);
  EXPECT_EQ(rig.Number("Result"), -1);
  // At 16,384 bytes a block, 40,000 bytes make three blocks: two full ones and one of 7,232.
  EXPECT_EQ(rig.Count("Progress"), 3);
  rig.Eject();
  ASSERT_EQ(rig.Action(4), 0);
  EXPECT_EQ(rig.Number("Result"), 1);
  EXPECT_EQ(rig.Text("FileListPath", 0), "C:\\NOTES.TXT");
  EXPECT_EQ(rig.Number("FileListSize", 0), 40000);
}

}  // namespace
