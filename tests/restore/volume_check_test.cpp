// The disks a user may insert when a restore asks for one: which volume is taken, which is
// refused and with what error, and which prompt comes next.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

// bytes with the little-endian value of width bytes stored at offset.
std::string Patched(std::string bytes, size_t offset, uint32_t value, size_t width) {
  // The lowest byte goes first: 3099 (0x0C1B) in width 4 is stored as 1B 0C 00 00. width may be at
  // most 4, since a shift by 32 bits is undefined, and offset + width must lie within bytes.
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

constexpr size_t kSessionId = 4;
// Four bytes, compared as a whole: 3099 is refused with error 31 and 3101 with 32, and so is 3100
// with a 1 in the high word, although its low word is the accepted number.
constexpr size_t kFormatVersion = 8;

// A volume of another set under the same SessionId (sets begun in the same second, or
// 65,536 seconds apart): the header's byte at offset changed.
std::string SameIdOtherSet(std::string volume, size_t offset) {
  // The sum wraps from 255 to 0, so the new byte differs from the old one whatever it was.
  volume[offset] = static_cast<char>(volume[offset] + 1);
  return volume;
}

// Header offsets that the SameId cases change one at a time, so that each case fails if its own
// field is left out of the comparison.
constexpr size_t kCreationDay = 12;
constexpr size_t kCreationHundredths = 21;
constexpr size_t kFileCount = 22;
constexpr size_t kTotalSize = 24;

// Gives every volume passed through it the next SessionId, so two volumes of one set still match
// each other. memcpy reads the number without asking for an aligned address.
std::string OtherSet(std::string volume) {
  int32_t session = 0;
  std::memcpy(&session, &volume[kSessionId], 4);
  return Patched(std::move(volume), kSessionId, static_cast<uint32_t>(session + 1), 4);
}

// One run of the table: the piled volumes, the disks handed over at its prompts, and the errors,
// prompts and Result that must follow.
struct InsertCase {
  const char* name;
  int action;
  std::vector<OnDisk> volumes;
  // When these run out Script cancels, so a case that ends with Result 0 lists one prompt more
  // than it has inserts.
  std::vector<int> inserts;
  std::vector<int> errors;
  std::vector<int> prompts;  // DiskNumber of each prompt, 0 for the last-disk prompt
  // -1 for a complete restore, 1 for a catalogue read by Action 4, 0 for a run that was cancelled.
  int result;
};

void PrintTo(const InsertCase& c, std::ostream* out) { *out << c.name; }

class InsertedDisk : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertedDisk, IsTakenOrRefused) {
  const InsertCase& c = GetParam();
  rig::Rig rig;
  PrepareSet(rig, c.volumes);
  Script(rig, c.inserts);
  EXPECT_EQ(rig.Action(c.action), 0);
  EXPECT_EQ(Errors(rig), c.errors);
  EXPECT_EQ(Prompts(rig), c.prompts);
  EXPECT_EQ(rig.Number("Result"), c.result);
  // A run that got through must know both fixture files. Action 4 only lists them, so there is
  // nothing on C: to compare.
  if (c.result != 0) {
    EXPECT_EQ(rig.Number("SelectedFiles"), 2);
    if (c.action != 4) {
      for (const SourceFile& file : FixtureFiles()) ExpectRestored(rig, file);
    }
  }
  ExpectNothingLeft(rig);
}

// The helpers that alter a volume take it by value, so the cases can patch these two freely
// without changing them for one another.
const std::string kGood1 = Fixture("good.001");
const std::string kGood2 = Fixture("good.002");

// A refused disk brings the same prompt again. In WrongNumber disk 2 comes first, gives error 19,
// and inserts 2, 1, 2 make prompts 1, 1, 2. The first volume accepted decides the set: in
// OtherSetsFirstDiskBecomesTheSet the altered disk 1 is taken, so the good disk 2 is the one
// refused with 15. Disk 5 stands for a stray disk, and holds nothing in the EmptyDisk cases. Under
// Actions 3 and 4 the last-disk prompt, shown as 0, is repeated in the same way.
INSTANTIATE_TEST_SUITE_P(
    Volumes, InsertedDisk,
    ::testing::Values(
        InsertCase{"WrongNumber",
                   2,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}},
                   {2, 1, 2},
                   {19},
                   {1, 1, 2},
                   -1},
        InsertCase{
            "OtherSetsVolume",
            2,
            {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}, {3, "SET.002", OtherSet(kGood2)}},
            {1, 3, 2},
            {15},
            {1, 2, 2},
            -1},
        InsertCase{"SameIdOtherDay",
                   2,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {3, "SET.002", SameIdOtherSet(kGood2, kCreationDay)}},
                   {1, 3, 2},
                   {15},
                   {1, 2, 2},
                   -1},
        InsertCase{"SameIdOtherHundredths",
                   2,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {3, "SET.002", SameIdOtherSet(kGood2, kCreationHundredths)}},
                   {1, 3, 2},
                   {15},
                   {1, 2, 2},
                   -1},
        InsertCase{"SameIdOtherFileCount",
                   2,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {3, "SET.002", SameIdOtherSet(kGood2, kFileCount)}},
                   {1, 3, 2},
                   {15},
                   {1, 2, 2},
                   -1},
        InsertCase{"SameIdOtherTotalSize",
                   2,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {3, "SET.002", SameIdOtherSet(kGood2, kTotalSize)}},
                   {1, 3, 2},
                   {15},
                   {1, 2, 2},
                   -1},
        InsertCase{"OtherSetsFirstDiskBecomesTheSet",
                   2,
                   {{1, "SET.001", OtherSet(kGood1)}, {2, "SET.002", kGood2}},
                   {1, 2},
                   {15},
                   {1, 2, 2},
                   0},
        InsertCase{"ExtensionsWithoutLeadingZeros",
                   2,
                   {{1, "SET.1", kGood1}, {2, "SET.2", kGood2}},
                   {1, 2},
                   {},
                   {1, 2},
                   -1},
        InsertCase{"NoExtensionIsDiskZero",
                   2,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}, {5, "SET", kGood1}},
                   {5, 1, 2},
                   {19},
                   {1, 1, 2},
                   -1},
        InsertCase{"ExtensionRenamedToTheWantedNumber",
                   2,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}, {5, "SET.001", kGood2}},
                   {5, 1, 2},
                   {19},
                   {1, 1, 2},
                   -1},
        InsertCase{"EmptyDisk",
                   2,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}},
                   {5, 1, 2},
                   {16},
                   {1, 1, 2},
                   -1},
        InsertCase{"NoMagic",
                   2,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {5, "SET.001", Patched(kGood1, 0, 0x6578, 2)}},
                   {5, 1, 2},
                   {16},
                   {1, 1, 2},
                   -1},
        InsertCase{
            "HeaderCutShort",
            2,
            {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}, {5, "SET.001", kGood1.substr(0, 100)}},
            {5, 1, 2},
            {3},
            {1, 1, 2},
            -1},
        InsertCase{
            "Version3099",
            2,
            {{1, "SET.001", kGood1}, {2, "SET.002", Patched(kGood2, kFormatVersion, 3099, 4)}},
            {1, 2},
            {31},
            {1, 2, 2},
            0},
        InsertCase{
            "Version3101",
            2,
            {{1, "SET.001", kGood1}, {2, "SET.002", Patched(kGood2, kFormatVersion, 3101, 4)}},
            {1, 2},
            {32},
            {1, 2, 2},
            0},
        InsertCase{"Version3100HighWord1",
                   2,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", Patched(kGood2, kFormatVersion, 3100 + (1u << 16), 4)}},
                   {1, 2},
                   {32},
                   {1, 2, 2},
                   0},
        InsertCase{"MiddleDiskForTheLastCatalogueOnly",
                   4,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}},
                   {1, 2},
                   {19},
                   {0, 0},
                   1},
        InsertCase{"MiddleDiskForTheLastThenRestore",
                   3,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}},
                   {1, 2, 1, 2},
                   {19},
                   {0, 0, 1, 2},
                   -1},
        InsertCase{"EmptyDiskForTheLast",
                   4,
                   {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}},
                   {5, 2},
                   {16},
                   {0, 0},
                   1},
        // The refused volume's set data is forgotten, so the right last disk is taken next.
        InsertCase{"LastDiskOfAnotherVersionAndSetThenTheRightOne",
                   4,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {3, "SET.002", Patched(OtherSet(kGood2), kFormatVersion, 3101, 4)}},
                   {3, 2},
                   {32},
                   {0, 0},
                   1},
        InsertCase{"LastDiskOfAnotherVersionNumberedOneThenTheRightOne",
                   3,
                   {{1, "SET.001", kGood1},
                    {2, "SET.002", kGood2},
                    {3, "SET.001", Patched(Patched(kGood2, 28, 1, 2), kFormatVersion, 3099, 4)}},
                   {3, 2, 1, 2},
                   {31},
                   {0, 0, 1, 2},
                   -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Script has one insert, so disk 2 answers the prompt for disk 1, the error follows, and the
// repeated prompt is cancelled, which gives Result 0.
TEST(InsertedDisk, WrongNumberMessageShowsTheDiskFound) {
  rig::Rig rig;
  PrepareSet(rig, {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}});
  Script(rig, {2});
  rig.Action(2);
  // Last returns null when the event never came, so the test has to stop here before the pointer
  // is used.
  ASSERT_NE(rig.Last("ErrorQuery"), nullptr);
  EXPECT_EQ(rig.Last("ErrorQuery")->String("ErrMsg"), "Wrong disk number. This is disk 2");
  // The property keeps the number found on the refused disk, not the number asked for.
  EXPECT_EQ(rig.Number("WrongDiskNumber"), 2);
  EXPECT_EQ(rig.Number("Result"), 0);
}

// The machine has only drives A and C, so each action must report error 9 before its first prompt.
// BackupDrive still shows the drive taken from the path.
TEST(InsertedDisk, AnInvalidBackupDriveEndsTheRunAtOnce) {
  for (int action : {2, 3, 4}) {
    // A new rig for each pass: the old one is destroyed first, so its machine is uninstalled
    // before the next is installed and no log carries over.
    rig::Rig rig;
    rig.Set("BackupStartPath", "Q:\\SET.DAT");
    rig.InsertOnPrompts();
    EXPECT_EQ(rig.Action(action), 0);
    EXPECT_EQ(Errors(rig), std::vector<int>{9});
    EXPECT_TRUE(Prompts(rig).empty());
    EXPECT_EQ(rig.Number("Result"), 0);
    EXPECT_EQ(rig.Text("BackupDrive"), "Q:");
    ExpectNothingLeft(rig);
  }
}

// The two paths are 807 and 307 characters long, the second with a directory of 300. Both must end
// like an unknown drive, with error 9 and no prompt, although they begin with A:.
TEST(InsertedDisk, AStartPathThatTheSplitWouldCutNamesNoDrive) {
  // Too long for any DOS path, and short enough but with a directory longer than a part.
  for (const std::string& start : {"A:\\" + std::string(800, 'S') + ".DAT",
                                   "A:\\" + std::string(300, 'D') + "\\SET"}) {
    rig::Rig rig;
    rig.Set("BackupStartPath", start);
    rig.InsertOnPrompts();
    EXPECT_EQ(rig.Action(2), 0);
    EXPECT_EQ(Errors(rig), std::vector<int>{9});
    EXPECT_TRUE(Prompts(rig).empty());
    EXPECT_EQ(rig.Number("Result"), 0);
    ExpectNothingLeft(rig);
  }
}

// The cancel comes at the first volume, after its prompt and before its 140 bytes are counted, so
// BackupRead is still 0 and disk 2 is not asked for. The empty error list tells a cancel from a
// refusal.
TEST(CheckUser, CancelEndsTheRunWithoutAMessage) {
  rig::Rig rig;
  PrepareSet(rig, {{1, "SET.001", kGood1}, {2, "SET.002", kGood2}});
  Script(rig, {1, 2});
  rig.On("CheckUser", rig::CancelAt(1));
  EXPECT_EQ(rig.Action(2), 0);
  EXPECT_EQ(rig.Number("Result"), 0);
  EXPECT_TRUE(Errors(rig).empty());
  EXPECT_EQ(Prompts(rig), std::vector<int>{1});
  EXPECT_EQ(rig.Count("GetDestination"), 0);
  EXPECT_EQ(rig.Number("BackupRead"), 0);
  ExpectNothingLeft(rig);
}

// The user data of every accepted volume reaches CheckUser as stored: the numbers, and the
// four texts at their full widths with their zero bytes.
TEST(CheckUser, GetsTheStoredUserDataOfEveryAcceptedVolume) {
  rig::Rig rig;
  std::string first = kGood1;
  // Twelve characters without a terminator, written into a text field 30 bytes wide at offset 60.
  std::memcpy(&first[60], "first volume", 12);
  // FE FF at offset 40 is -2 when read as a signed 16-bit number, which shows that the sign
  // survives.
  first = Patched(first, 40, 0xFFFE, 2);
  PrepareSet(rig, {{1, "SET.001", first}, {2, "SET.002", kGood2}});
  Script(rig, {1, 2});
  EXPECT_EQ(rig.Action(2), 0);
  EXPECT_EQ(rig.Number("Result"), -1);
  ASSERT_EQ(rig.Count("CheckUser"), 2);
  // The second event of the run: the first is the prompt for disk 1, which has to come before that
  // volume can be read.
  const rig::EventRecord& check = rig.Events()[1];
  ASSERT_EQ(check.name, "CheckUser");
  EXPECT_EQ(check.Integer("Int1"), -2);
  // 12 characters and 18 zero bytes make the full 30. The comparison counts the zeros, so a text
  // cut at its first zero byte would fail.
  EXPECT_EQ(check.String("Str1"), std::string("first volume") + std::string(18, '\0'));
  EXPECT_EQ(check.String("Str2").size(), 30u);
  EXPECT_EQ(check.String("Str3").size(), 10u);
  EXPECT_EQ(check.String("Str4").size(), 10u);
  EXPECT_EQ(rig.Text("BackupDate"), "03/14/1994");
  ExpectNothingLeft(rig);
}

}  // namespace
}  // namespace restore_test
