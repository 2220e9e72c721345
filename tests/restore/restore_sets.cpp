// restore_sets.cpp: backup sets and restore checks for the restore tests.
#include "tests/restore/restore_sets.h"

#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace restore_test {

// Makes the sets that the restore tests read and judges what a run left behind. A set comes from
// BackUp, which runs a real backup over files made by Source, or from PrepareSet, which puts ready
// volumes on the disks; Script can then answer the disk prompts. After the run, Errors, Prompts
// and FinishedFiles draw their answers from the rig's event log, so the log must hold that run
// alone. ExpectNothingLeft belongs at the end, because it clears the control.
SourceFile Source(const std::string& name, size_t size, rig::Content kind, uint32_t seed) {
  SourceFile file;
  file.path = "C:\\SRC\\" + name;
  file.bytes = rig::Bytes(size, seed, kind);
  // The remainders keep every field valid, with the day at most 28 so that it exists in any month.
  // Seed 71 gives year 2004, month 12, day 16 and the time 23:17:23.
  unsigned year = 2001 + seed % 4, month = 1 + seed % 12, day = 1 + seed % 28;
  unsigned hour = seed % 24, minute = (seed * 7) % 60, second = (seed * 13) % 60;
  file.date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  // DOS keeps seconds in steps of two, so 23 is stored as 11 and reads back as 22.
  file.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return file;
}

void WriteSources(rig::Rig& rig, const std::vector<SourceFile>& files) {
  for (const SourceFile& file : files) {
    rig.WriteFile(file.path, file.bytes);
    int16_t handle = -1;
    ASSERT_EQ(platform::DosOpenWrite(file.path.c_str(), &handle), 0) << file.path;
    // The stamp is set after the contents are written, since writing would give the file a new
    // one.
    EXPECT_EQ(platform::DosSetFileDateTime(handle, file.date, file.time), 0);
    EXPECT_EQ(platform::DosClose(handle), 0);
  }
}

std::vector<int32_t> BackUp(rig::Rig& rig, const std::vector<SourceFile>& files) {
  WriteSources(rig, files);
  rig.Set("BackupStartPath", "A:\\SET.DAT");
  for (const SourceFile& file : files) rig.AddItem(file.path);
  rig.InsertOnPrompts();
  EXPECT_EQ(rig.Action(1), 0);
  EXPECT_EQ(rig.Number("Result"), -1) << "the backup did not complete";
  // The sizes are taken from the file list before Clear, one for each entry.
  std::vector<int32_t> sizes;
  for (const rig::ListEntry& entry : rig.FileList()) sizes.push_back(entry.compressedSize);
  // With the sources gone, a file found after the restore must come from the restore, and no
  // overwrite question arises. The eject and the emptied log let the next run start with its own
  // prompts and events.
  DeleteTargets(rig, files);
  rig.Clear();
  rig.Eject();
  rig.ClearLog();
  return sizes;
}

void DeleteTargets(rig::Rig& rig, const std::vector<SourceFile>& files) {
  for (const SourceFile& file : files) {
    // The error code overload does not throw, so a target that was never created is no problem.
    std::error_code ignored;
    fs::remove(rig.HostPath(file.path), ignored);
  }
}

bool DosStamp(const std::string& dosPath, uint16_t* date, uint16_t* time) {
  platform::FindData find{};
  // The attributes let the search find hidden and system files too. On failure date and time stay
  // as the caller set them.
  if (platform::DosFindFirst(dosPath.c_str(), platform::kAttrHidden | platform::kAttrSystem,
                             &find) != 0) {
    return false;
  }
  *date = find.date;
  *time = find.time;
  return true;
}

void ExpectRestored(rig::Rig& rig, const SourceFile& file, bool stamped) {
  ASSERT_TRUE(rig.Exists(file.path)) << file.path << " was not restored";
  // Comparing inside EXPECT_TRUE keeps the file's bytes out of the failure message.
  EXPECT_TRUE(rig.ReadFile(file.path) == file.bytes) << file.path << " differs";
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(DosStamp(file.path, &date, &time));
  if (stamped) {
    EXPECT_EQ(date, file.date) << file.path;
    EXPECT_EQ(time, file.time) << file.path;
  } else {
    // An unfinished file may share the date or the time by chance; only both together count as the
    // stored stamp.
    EXPECT_FALSE(date == file.date && time == file.time) << file.path << " got its stored stamp";
  }
}

std::vector<std::string> FinishedFiles(rig::Rig& rig) {
  std::vector<std::string> met;
  for (const rig::EventRecord& event : rig.Events()) {
    if (event.name == "GetDestination") met.push_back(event.String("Path"));
  }
  // In a run that did not complete, the last file met may be unfinished and is dropped: a failure
  // in the second file leaves just the first. The check for empty matters because a run can end
  // before any file is met.
  if (!met.empty() && rig.Number("Result") != -1) met.pop_back();
  return met;
}

std::vector<int> Errors(const rig::Rig& rig) {
  std::vector<int> errors;
  for (const rig::EventRecord& event : rig.Events()) {
    if (event.name == "ErrorQuery") errors.push_back(event.Integer("ErrIndex"));
  }
  return errors;
}

std::vector<int> Prompts(const rig::Rig& rig) {
  std::vector<int> prompts;
  for (const rig::EventRecord& event : rig.Events()) {
    if (event.name == "GetNextDisk") prompts.push_back(event.Integer("DiskNumber"));
    // GetLastDisk is recorded as 0, so asking for the last disk and then disks 1 and 2 gives 0, 1,
    // 2.
    if (event.name == "GetLastDisk") prompts.push_back(0);
  }
  return prompts;
}

void ExpectNothingLeft(rig::Rig& rig) {
  EXPECT_EQ(rig.OpenFiles(), 0u) << "DOS files left open";
  EXPECT_EQ(rig.LiveCountedStrings(), 0u) << "counted strings left";
  // Open files and strings are counted before Clear, so the run itself must have released them;
  // memory blocks may live until the control is cleared.
  rig.Clear();
  EXPECT_EQ(rig.LiveMemoryBlocks(), 0u) << "memory blocks left";
}

// Rounds up to blocks of 16384 bytes: 0 gives 0, 16384 gives 1 and 20000 gives 2.
int32_t Blocks(size_t size) { return static_cast<int32_t>((size + 16383) / 16384); }

int32_t PieceBytesRead(size_t size, int32_t compressedSize) {
  // For 20000 bytes in two blocks this takes off 2 * 2 + 2 = 6; an empty file loses 2.
  return compressedSize - 2 * Blocks(size) - 2;
}

std::vector<SourceFile> FixtureFiles() {
  SourceFile text = {"C:\\SRC\\A.TXT", "", 0x2C6B, 0x4A20};
  for (int line = 1; text.bytes.size() < 600; ++line) {
    text.bytes += "line " + std::to_string(line) + " of the fixture set\n";
  }
  text.bytes.resize(600);
  SourceFile random = {"C:\\SRC\\B.BIN", "", 0x2E9C, 0x7B40};
  uint32_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which makes the sequence the same on every host; the
    // cast keeps the low 8 bits of the shifted state.
    state = state * 1103515245u + 12345u;
    random.bytes.push_back(static_cast<char>(state >> 23));
  }
  return {text, random};
}

std::string Fixture(const std::string& name) {
  std::ifstream in(fs::path(KEEPSAKE_RESTORE_FIXTURES) / name, std::ios::binary);
  // A file that cannot be opened gives an empty string and no error here.
  return {std::istreambuf_iterator<char>(in), {}};
}

void PrepareSet(rig::Rig& rig, const std::vector<OnDisk>& volumes) {
  for (const OnDisk& volume : volumes) {
    rig::Rig::WriteTree(rig.DiskFolder(volume.disk), {{volume.name, volume.bytes}});
  }
  // The restore does not create missing folders, so the target folder must exist beforehand.
  fs::create_directories(rig.HostPath("C:\\SRC"));
  rig.Set("BackupStartPath", "A:\\SET.DAT");
}

void Script(rig::Rig& rig, std::vector<int> inserts) {
  auto answer = [&rig, inserts](host::EventArgs& args, int) {
    // Both events share one count, which already includes the current prompt; hence the minus 1.
    // With 2, 1, 2 the first prompt of either kind gets disk 2, and a fourth is cancelled, so a
    // run cannot ask forever.
    size_t done = static_cast<size_t>(rig.Count("GetNextDisk") + rig.Count("GetLastDisk")) - 1;
    if (done < inserts.size()) {
      rig.Insert(inserts[done]);
    } else {
      args.SetInteger("Cancel", -1);
    }
  };
  rig.On("GetNextDisk", answer);
  rig.On("GetLastDisk", answer);
}

}  // namespace restore_test
