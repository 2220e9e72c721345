// Splitting and joining paths, and the five path properties they set.
#include <gtest/gtest.h>

#include <string>

#include "run/paths.h"
#include "tests/run/core_fixture.h"

namespace keepsake {
namespace {

// Tests the splitting of a path into drive, directory, name and extension, the joining of such
// pieces, and the path properties of a control that are filled from a split. Split and join are
// checked with tables of cases and at their length limits, without a control. The property tests
// then set a path through the control and read the resulting string handles from its record.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(SplitPath, SplitsIntoDriveDirectoryNameAndExtension) {
  // Both slashes separate directories, and the directory keeps its last one. The extension starts
  // at the last dot after the last separator, so the dot in "\\V1.2\\" is no extension, while
  // ".PROFILE" is nothing but one.
  const SplitCase cases[] = {
      {"A:\\DATA\\SET.001", "A:", "\\DATA\\", "SET", ".001"},
      {"REPORT", "", "", "REPORT", ""},
      {"", "", "", "", ""},
      {"C:", "C:", "", "", ""},
      {"c:name.txt", "c:", "", "name", ".txt"},
      {"ARCHIVE.TAR.GZ", "", "", "ARCHIVE.TAR", ".GZ"},
      {"C:\\V1.2\\README", "C:", "\\V1.2\\", "README", ""},
      {"D:/work/sub/file.c", "D:", "/work/sub/", "file", ".c"},
      {"\\SAVE\\", "", "\\SAVE\\", "", ""},
      {"NAME.", "", "", "NAME", "."},
      {".PROFILE", "", "", "", ".PROFILE"},
      {"X", "", "", "X", ""},
  };
  for (const SplitCase& c : cases) {
    PathParts parts;
    SplitPath(c.path, &parts);
    EXPECT_STREQ(parts.Drive, c.drive) << c.path;
    EXPECT_STREQ(parts.Dir, c.dir) << c.path;
    EXPECT_STREQ(parts.Name, c.name) << c.path;
    EXPECT_STREQ(parts.Ext, c.ext) << c.path;
  }
}

TEST(SplitPath, CutsEachPartTo255Characters) {
  // 302 characters with both separators. The cut keeps the first 255, so the closing separator is
  // lost.
  const std::string dir = "\\" + std::string(300, 'D') + "\\";
  const std::string path = "C:" + dir + std::string(300, 'N') + "." + std::string(300, 'E');
  PathParts parts;
  SplitPath(path.c_str(), &parts);
  EXPECT_EQ(std::string(parts.Dir), dir.substr(0, 255));
  EXPECT_EQ(std::string(parts.Name), std::string(255, 'N'));
  // The dot counts towards the 255, which leaves 254 letters.
  EXPECT_EQ(std::string(parts.Ext), "." + std::string(254, 'E'));
}

// Four pieces and the path they should give. A piece may be null, which means the same as empty.
struct JoinCase {
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
  const char* path;
};

TEST(JoinPath, JoinsPiecesAddingSeparatorAndDot) {
  // The join adds what a piece lacks: a colon after a bare drive letter, a separator after a
  // directory that does not end in one, a dot before an extension. Empty pieces add nothing, so
  // "NAME" stays as it is.
  const JoinCase cases[] = {
      {"A:", "\\SAVE", "DATA", "001", "A:\\SAVE\\DATA.001"},
      {"A:", "\\", "DATA", "*", "A:\\DATA.*"},
      {"a", "/work/", "x", ".c", "a:/work/x.c"},
      {"", "", "NAME", "", "NAME"},
      {nullptr, nullptr, "NAME", nullptr, "NAME"},
      {"B:", "", "", ".EXT", "B:.EXT"},
      {"", "DIR", "", "", "DIR\\"},
  };
  for (const JoinCase& c : cases) {
    char path[kJoinedPathSize];
    EXPECT_TRUE(JoinPath(c.drive, c.dir, c.name, c.ext, path, sizeof path)) << c.path;
    EXPECT_STREQ(path, c.path);
  }
}

TEST(JoinPath, SplitGivesThePiecesBackWithWhatTheJoinAdded) {
  char path[kJoinedPathSize];
  ASSERT_TRUE(JoinPath("A:", "\\SAVE", "DATA", "001", path, sizeof path));
  PathParts parts;
  SplitPath(path, &parts);
  EXPECT_STREQ(parts.Drive, "A:");
  EXPECT_STREQ(parts.Dir, "\\SAVE\\");
  EXPECT_STREQ(parts.Name, "DATA");
  EXPECT_STREQ(parts.Ext, ".001");

  // The longest join: 2 for the drive with its colon, 256 for directory and separator, 255 for the
  // name and 256 for dot and extension. That is 769 characters, so the buffer size of 770 just
  // holds them with the terminator.
  const std::string longest(255, 'x');
  EXPECT_TRUE(JoinPath("C", longest.c_str(), longest.c_str(), longest.c_str(), path,
                       sizeof path));
  EXPECT_EQ(std::string(path).size(), kJoinedPathSize - 1);
}

TEST(PathSplitsWhole, OnlyPathsTheSplitDoesNotCut) {
  EXPECT_TRUE(PathSplitsWhole("A:\\SAVE\\DATA.001"));
  EXPECT_TRUE(PathSplitsWhole("a:save"));
  EXPECT_TRUE(PathSplitsWhole(""));
  const std::string longDir = "A:\\" + std::string(300, 'D') + "\\SET";
  EXPECT_FALSE(PathSplitsWhole(longDir.c_str()));
  // One character over the 255 that a part can hold.
  const std::string longName = std::string(256, 'N') + ".001";
  EXPECT_FALSE(PathSplitsWhole(longName.c_str()));
}

TEST(JoinPath, RefusesAPathThatDoesNotFit) {
  // Filled beforehand to show that a refusal leaves an empty string, not old text or half a path.
  char path[8] = "garbage";
  EXPECT_FALSE(JoinPath("A:", "\\SAVE", "DATA", "001", path, sizeof path));
  EXPECT_STREQ(path, "");
  // Seven characters and the terminator use all 8 bytes.
  EXPECT_TRUE(JoinPath("A:", "", "DAT", "1", path, sizeof path));
  EXPECT_STREQ(path, "A:DAT.1");
}

using PathPropertiesTest = CoreTest;

TEST_F(PathPropertiesTest, SetsFiveHandlesAndReplacesThemOnTheNextCall) {
  SetFileProperties(Handle(), "C:\\WORK\\REPORT.TXT");
  EXPECT_EQ(Text(Record()->FilePath), "C:\\WORK\\REPORT.TXT");
  EXPECT_EQ(Text(Record()->FileDrive), "C:");
  EXPECT_EQ(Text(Record()->FileDir), "\\WORK\\");
  EXPECT_EQ(Text(Record()->FileName), "REPORT");
  EXPECT_EQ(Text(Record()->FileExt), ".TXT");
  EXPECT_EQ(LiveStrings(), 5u);

  // A bare name: empty parts are empty strings, not missing handles. The path passed is
  // the text of one of the handles being replaced.
  SetFileProperties(Handle(), host::HostStringText(Record()->FileName));
  EXPECT_EQ(Text(Record()->FilePath), "REPORT");
  // An empty part still owns a handle, so the number of live strings stays at five.
  EXPECT_NE(Copy(Record()->FileDrive), 0u);
  EXPECT_EQ(Text(Record()->FileDrive), "");
  EXPECT_EQ(Text(Record()->FileDir), "");
  EXPECT_EQ(Text(Record()->FileExt), "");
  EXPECT_EQ(LiveStrings(), 5u);

  SetBackupProperties(Handle(), "A:\\SAVE\\SET.001");
  EXPECT_EQ(Text(Record()->BackupPath), "A:\\SAVE\\SET.001");
  EXPECT_EQ(Text(Record()->BackupDrive), "A:");
  EXPECT_EQ(Text(Record()->BackupDir), "\\SAVE\\");
  EXPECT_EQ(Text(Record()->BackupName), "SET");
  EXPECT_EQ(Text(Record()->BackupExt), ".001");
  // The backup path has five handles of its own and leaves the file's five alone.
  EXPECT_EQ(LiveStrings(), 10u);
  EXPECT_TRUE(faults_.empty());
}

}  // namespace
}  // namespace keepsake
