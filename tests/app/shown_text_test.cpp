// Text from a set reaches the terminal escaped: a stored path and user data holding escape
// sequences, carriage returns and line feeds are shown as \xNN in the table, the names of
// -v, warnings and errors; --json keeps them as JSON escapes.
#include <gtest/gtest.h>

#include <filesystem>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

bool RawControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 && c != '\n') return true;
  return false;
}

TEST(ShownText, ControlCharactersFromASetAreEscaped) {
  TempFolder t;
  const std::string placeholder = "PLACEHOLDER-OF-22-BYTE";
  const std::string hostile = std::string("a\x1b]0;owned\x07\x1b[2J\rb\n\x7f").append(3, 'z');
  ASSERT_EQ(hostile.size(), placeholder.size());
  const std::string shown = "a\\x1B]0;owned\\x07\\x1B[2J\\x0Db\\x0A\\x7Fzzz";
  WriteFile(t / placeholder, "data");
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--user-data", "\x1b[31mred\xc2\x9b", placeholder}, t.Path()).status, 0);
  // The file record and the catalogue entry carry no checksum of their own.
  ASSERT_EQ(apptest::Patch(t / "pile/disk1/BACKUP.001", placeholder, hostile), 2);
  WriteFile(t / ("out/" + hostile), "in the way");

  struct Case {
    std::vector<std::string> args;
    bool toOut;  // what is shown goes to standard output (else standard error)
    std::string said;
  } cases[] = {
      {{"list", "--disks", "pile"}, true, "  " + shown + "\n"},
      {{"list", "--disks", "pile"}, true, "user data: \\x1B[31mred\\xC2\\x9B\n"},
      {{"verify", "--disks", "pile", "-v"}, true, shown + "\n"},
      {{"restore", "--disks", "pile", "--to", "out"}, false, "warning: " + shown + ": exists, not overwritten"},
      {{"list", "--disks", "pile", "--json"}, true, "\"path\": \"a\\u001b]0;owned\\u0007\\u001b[2J\\u000db\\u000a\x7fzzz\""},
  };
  for (const Case& c : cases) {
    apptest::Outcome run = Keepsake(c.args, t.Path());
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    EXPECT_TRUE(Contains(c.toOut ? run.out : run.err, c.said)) << run.out << run.err;
    EXPECT_FALSE(RawControl(run.out) || RawControl(run.err)) << run.out << run.err;
  }
}

}  // namespace
