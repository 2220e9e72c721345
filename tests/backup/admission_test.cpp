// admission_test.cpp: which disks a backup takes, and the volume header it writes on them.
#include <sys/stat.h>

#include <cstring>

#include "backup/backup.h"
#include "platform/platform.h"
#include "tests/backup/backup_fixture.h"

namespace keepsake::testing {
namespace {

// A volume header of some set, padded to size bytes.
std::string OldVolume(int32_t sessionId, uint16_t number, size_t size = 400) {
  // The struct starts zeroed, so the fields not set here, the catalogue offset among them, stay 0.
  // The resize pads behind the 140-byte header and would cut into it if size were smaller.
  VolumeHeader header{};
  header.Magic1 = kMagic1;
  header.Magic2 = kMagic2;
  header.SessionId = sessionId;
  header.FormatVersion = kFormatVersion;
  header.VolumeNumber = number;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.resize(size, 'v');
  return bytes;
}

// Follows the platform clock, so it matches the id of a run only if that run starts within the
// same second.
int32_t CurrentSessionId() { return NewSessionId(platform::TimeSeconds()); }

// Disk 1 is offered first; the prompt that comes again gets `again`.
class Admission : public BackupTest {
 protected:
  // The handler outlives this call, so again is captured by value. It gets nth unchanged: for
  // CancelAt(2) the second prompt is number 2, not the first one it sees.
  void OfferDiskThen(rig::Answer again) {
    rig.On("GetNextDisk", [this, again](host::EventArgs& args, int nth) {
      if (nth == 1) {
        rig.Insert(1);
      } else {
        again(args, nth);
      }
    });
  }
  void OfferDiskThenCancel() { OfferDiskThen(rig::CancelAt(2)); }
};

struct RefusedDisk {
  const char* name;
  rig::Tree files;
  const char* folder;  // a subdirectory to make, or nullptr
  int error;
};

class RemovableRefusal : public Admission, public ::testing::WithParamInterface<RefusedDisk> {};

// A refused disk leaves the disk number where it was, so disk 1 is asked for twice and GetUser is
// not reached. The second prompt cancels, which ends the run with Result 0.
TEST_P(RemovableRefusal, DiskIsRefusedAndAskedForAgainUntouched) {
  const RefusedDisk& test = GetParam();
  rig::Rig::WriteTree(rig.DiskFolder(1), test.files);
  if (test.folder != nullptr) mkdir((rig.DiskFolder(1) + "/" + test.folder).c_str(), 0755);
  Prepare({{"A.TXT", "data"}});
  OfferDiskThenCancel();
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), std::vector<int>{test.error});
  EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetNextDisk 1"}));
  // ReadTree is compared with files alone: in the subdirectory case both sides are empty although
  // the folder was made.
  EXPECT_EQ(rig::Rig::ReadTree(rig.DiskFolder(1)), test.files);
  EXPECT_EQ(rig.Number("WrongDiskNumber"), 0);
  ExpectNothingOpen();
}

// Each disk fails for a reason of its own. TwoFiles holds a valid header but not alone, and
// AnotherName holds one under a stem other than SAVE. ShortFileOfTheSetsName has 100 bytes, less
// than a 140-byte header, while NoVolumeMagic has 300, so its length is not what refuses it.
INSTANTIATE_TEST_SUITE_P(
    Disks, RemovableRefusal,
    ::testing::Values(
        RefusedDisk{"TwoFiles", {{"SAVE.001", OldVolume(1, 1)}, {"NOTES.TXT", "x"}}, nullptr, 12},
        RefusedDisk{"OnlyASubdirectory", {}, "SAVE.001", 12},
        RefusedDisk{"OnlyAHiddenFile", {{".SAVE.001", OldVolume(1, 1)}}, nullptr, 12},
        RefusedDisk{"ShortFileOfTheSetsName", {{"SAVE.TXT", std::string(100, 't')}}, nullptr, 12},
        RefusedDisk{"AnotherName", {{"OTHER.001", OldVolume(1, 1)}}, nullptr, 12},
        RefusedDisk{"NoVolumeMagic", {{"SAVE.002", std::string(300, '\0')}}, nullptr, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Admission, DiskWithOnlyAVolumeLabelCountsAsEmpty) {
  // The labelled disk shares the folder of pile disk 1 but joins the pile as a disk of its own, so
  // the handler must insert the number AddDisk returned.
  platform::Disk labelled = platform::FloppyDisk(rig.DiskFolder(1), platform::Floppy::k1440K, "BACKUP");
  int disk = rig.AddDisk(labelled);
  Prepare({{"A.TXT", "data"}});
  rig.On("GetNextDisk", [&](host::EventArgs&, int) { rig.Insert(disk); });
  EXPECT_EQ(Backup(), -1);
  EXPECT_TRUE(Errors().empty());
}

// The start path names A:\SUB, which does not exist. GetUser in the flow shows that the disk was
// admitted before creation failed with DOS error 3, path not found; the same disk number is then
// asked for again.
TEST_F(Admission, RemovableDiskIsLookedAtInItsRootWhateverTheDirectory) {
  Prepare({{"A.TXT", "data"}}, "A:\\SUB\\SAVE");
  OfferDiskThenCancel();
  EXPECT_EQ(Backup(), 0);
  // The empty root admits the disk; the volume cannot be made in a missing directory.
  EXPECT_EQ(Errors(), std::vector<int>{1});
  EXPECT_EQ(rig.Last("ErrorQuery")->Integer("DosError"), 3);
  EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetUser", "GetNextDisk 1"}));
  ExpectNothingOpen();
}

// Two blocks of 16390 bytes fit on the first disk, and the third must go to volume 2. Prompt 2
// offers the first disk again, which now holds volume 1 of this very set; prompt 3 brings the
// right one.
TEST_F(Admission, VolumeOfTheCurrentSetIsRefusedWithItsNumber) {
  int first = AddDisk(65536);
  int second = AddDisk(65536);
  rig.On("GetNextDisk", [&](host::EventArgs&, int nth) { rig.Insert(nth == 3 ? second : first); });
  int wrongDisk = -1;
  // The number is taken while the question is open, because the property does not keep it: a run
  // of several volumes without an error also ends with a value there.
  rig.On("ErrorQuery", [&](host::EventArgs&, int) { wrongDisk = rig.Number("WrongDiskNumber"); });
  Prepare({{"BIG.BIN", rig::Bytes(3 * 16384, 11, rig::Content::Random)}});
  EXPECT_EQ(Backup(), -1);
  EXPECT_EQ(Errors(), std::vector<int>{13});
  EXPECT_EQ(wrongDisk, 1);
  EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetUser", "Progress", "Progress",
                                              "GetNextDisk 2", "GetNextDisk 2", "GetUser",
                                              "Progress"}));
  // The volume number is passed because the pile number of this disk is not 2. The unary plus
  // makes a temporary of the packed field, as the test macros bind their arguments to references.
  EXPECT_EQ(+VolumeOn(second, 2).header.VolumeNumber, 2);
}

// The session id comes from the clock in seconds, so the second run gets the id of the first and
// takes the disk's SAVE.001 for a volume of its own, even though it has written none yet.
TEST_F(Admission, DiskOfAnEarlierRunInTheSameSecondCountsAsTheCurrentSet) {
  rig.InsertOnPrompts();
  Prepare({{"A.TXT", "data"}});
  EXPECT_EQ(Backup(), -1);
  // Without this, Errors() and the prompts of the first run would mix with those of the second.
  rig.ClearLog();
  OfferDiskThenCancel();
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), std::vector<int>{13});
  EXPECT_EQ(rig.Number("WrongDiskNumber"), 1);
}

struct OverwriteCase {
  const char* name;
  int16_t answer;
  int32_t result;
};

class OtherSet : public Admission, public ::testing::WithParamInterface<OverwriteCase> {};

// On Yes the old SAVE.003 must be gone, not merely joined by SAVE.001. On the other answers the
// disk stays as it was and is asked for again, and the second prompt cancels.
TEST_P(OtherSet, VolumeOfAnotherSetIsOverwrittenOnlyOnYes) {
  const OverwriteCase& test = GetParam();
  // An XOR with a nonzero value cannot give the same id back, so this volume belongs to another
  // set whatever the clock says.
  rig::Tree before = {{"SAVE.003", OldVolume(CurrentSessionId() ^ 0x5A5A, 3)}};
  rig::Rig::WriteTree(rig.DiskFolder(1), before);
  Prepare({{"A.TXT", "data"}});
  rig.On("ErrorQuery", rig::Reply(test.answer));
  OfferDiskThenCancel();
  EXPECT_EQ(Backup(), test.result);
  EXPECT_EQ(Errors(), std::vector<int>{14});
  EXPECT_EQ(rig.Last("ErrorQuery")->Integer("MsgBoxChoice"), 3);
  rig::Tree after = rig::Rig::ReadTree(rig.DiskFolder(1));
  if (test.result == -1) {
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first, "SAVE.001");
    EXPECT_EQ(+VolumeOn(1).header.VolumeNumber, 1);
  } else {
    EXPECT_EQ(after, before);
    EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetNextDisk 1"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, OtherSet,
                         ::testing::Values(OverwriteCase{"Yes", 6, -1}, OverwriteCase{"No", 7, 0},
                                           OverwriteCase{"Cancel", 2, 0},
                                           OverwriteCase{"NoAnswer", 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class FixedDrive : public Admission, public ::testing::WithParamInterface<OverwriteCase> {};

// On a fixed drive only the file of the volume's own name matters: the neighbour is neither
// counted nor touched, and the text in SAVE.001 need not be a volume to raise the question. The
// extension XYZ of the start path gives way to 001.
TEST_P(FixedDrive, ExistingVolumeFileIsOverwrittenOnlyOnYesWhateverItHolds) {
  const OverwriteCase& test = GetParam();
  rig.WriteFile("C:\\SET\\SAVE.001", "not a volume");
  rig.WriteFile("C:\\SET\\OTHER.TXT", "ignored");
  Prepare({{"A.TXT", "data"}}, "C:\\SET\\SAVE.XYZ");
  rig.On("ErrorQuery", rig::Reply(test.answer));
  // Nothing is inserted at the first prompt, as C: needs no disk. After a No the volume is asked
  // for again, and this cancels there.
  rig.On("GetNextDisk", rig::CancelAt(2));
  EXPECT_EQ(Backup(), test.result);
  EXPECT_EQ(Errors(), std::vector<int>{7});
  EXPECT_EQ(rig.Last("ErrorQuery")->Integer("MsgBoxChoice"), 4);
  EXPECT_EQ(rig.ReadFile("C:\\SET\\OTHER.TXT"), "ignored");
  std::string volume = rig.ReadFile("C:\\SET\\SAVE.001");
  if (test.result == -1) {
    // Header 140, record 154, the 4 data bytes with 6 bytes of block overhead, and a 2-byte end
    // marker: the catalogue starts at 306.
    EXPECT_EQ(+ParseVolume(volume).header.CatalogueOffset, 140 + 154 + 10 + 2);
  } else {
    EXPECT_EQ(volume, "not a volume");
  }
  ExpectNothingOpen();
}

INSTANTIATE_TEST_SUITE_P(Answers, FixedDrive,
                         ::testing::Values(OverwriteCase{"Yes", 6, -1}, OverwriteCase{"No", 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpaceCase {
  const char* name;
  uint32_t freeBytes;
  std::vector<int> errors;
  int getUsers;
};

class FreeSpace : public Admission, public ::testing::WithParamInterface<SpaceCase> {};

// One-byte clusters make the free space exact. With 32766 bytes the disk is refused before
// GetUser. With 32767 it is admitted, but header and record leave 32473, too few for a block.
TEST_P(FreeSpace, NewVolumeNeedsAtLeast32767FreeBytes) {
  const SpaceCase& test = GetParam();
  int disk = AddExactDisk(test.freeBytes, 1);
  Prepare({{"A.TXT", "data"}});
  rig.On("GetNextDisk", [&](host::EventArgs& args, int nth) {
    if (nth == 1) {
      rig.Insert(disk);
    } else {
      args.SetInteger("Cancel", -1);
    }
  });
  // Both cases end in 0, since the second prompt always cancels, be it for disk 1 again or for
  // disk 2.
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), test.errors);
  EXPECT_EQ(rig.Count("GetUser"), test.getUsers);
  if (test.getUsers == 1) {
    // Header and record leave too little for a block: the file goes on on disk 2.
    Volume volume = VolumeOn(disk, 1);
    EXPECT_EQ(volume.size, 140u + 154 + 2);
    ASSERT_EQ(volume.pieces.size(), 1u);
    EXPECT_EQ(volume.pieces[0].end, PieceEnd::EndOfVolume);
    EXPECT_EQ(rig.Last("GetNextDisk")->Integer("DiskNumber"), 2);
  } else {
    EXPECT_TRUE(rig::Rig::ReadTree(rig.DiskFolder(disk)).empty());
    EXPECT_EQ(rig.Number("FreeSpace"), 32766);
  }
  ExpectNothingOpen();
}

INSTANTIATE_TEST_SUITE_P(Bytes, FreeSpace,
                         ::testing::Values(SpaceCase{"TooFew", 32766, {11}, 0},
                                           SpaceCase{"JustEnough", 32767, {}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// GetUser comes after admission and before the volume is created, so a cancel here leaves the disk
// empty and counts as no error.
TEST_F(Admission, CancelInGetUserCreatesNothingAndEndsTheRun) {
  rig.InsertOnPrompts();
  Prepare({{"A.TXT", "data"}});
  rig.On("GetUser", rig::CancelAt(1));
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetUser"}));
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(rig::Rig::ReadTree(rig.DiskFolder(1)).empty());
  ExpectNothingOpen();
}

// Numbers set in the first GetUser are offered again in the second and reach both headers. Strings
// do not carry over: they come back as NULs of the full field length.
TEST_F(Admission, GetUserDataGoesIntoEachHeaderAndNumbersCarryOver) {
  int first = AddDisk(65536);
  int second = AddDisk(65536);
  rig.On("GetNextDisk", [&](host::EventArgs&, int nth) { rig.Insert(nth == 1 ? first : second); });
  rig.On("GetUser", [](host::EventArgs& args, int nth) {
    // Leaving the second call alone shows what the run itself offers and writes.
    if (nth != 1) return;
    args.SetInteger("Int1", 7);
    args.SetDouble("Double2", 2.5);
    args.SetString("Str1", std::string(40, 'L'));
    args.SetString("Str3", "abc");
  });
  Prepare({{"BIG.BIN", rig::Bytes(3 * 16384, 12, rig::Content::Random)}});
  EXPECT_EQ(Backup(), -1);

  const VolumeHeader one = VolumeOn(first, 1).header;
  EXPECT_EQ(+one.Int1, 7);
  EXPECT_EQ(+one.Double2, 2.5);
  // The 40 characters set are cut to the 30 the field holds, with no terminator; the shorter Str3
  // is filled up with NULs to 10.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(one.Str1), 30), std::string(30, 'L'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(one.Str3), 10), std::string("abc\0\0\0\0\0\0\0", 10));
  ASSERT_EQ(rig.Count("GetUser"), 2);
  const rig::EventRecord& again = *rig.Last("GetUser");
  EXPECT_EQ(again.Integer("Int1"), 7);
  EXPECT_EQ(again.Double("Double2"), 2.5);
  EXPECT_EQ(again.String("Str1"), std::string(30, '\0'));
  EXPECT_EQ(again.String("Str4"), std::string(10, '\0'));
  const VolumeHeader two = VolumeOn(second, 2).header;
  EXPECT_EQ(+two.Int1, 7);
  EXPECT_EQ(+two.Str1[0], 0);
  EXPECT_EQ(+two.Str3[0], 0);
}

}  // namespace
}  // namespace keepsake::testing
