// Text from a set reaches the terminal escaped: a stored path and user data holding escape
// sequences, carriage returns, line feeds, DEL and C1 controls are shown as \xNN in the table,
// the names of -v, warnings and errors; --json gives them as JSON escapes.
#include <gtest/gtest.h>

#include <filesystem>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

// A C0 control other than the line feed, DEL, or a C1 control (UTF-8 C2 80..C2 9F).
bool RawControl(const std::string& text) {
  for (size_t at = 0; at < text.size(); ++at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    unsigned char next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next < 0xA0)) return true;
  }
  return false;
}

TEST(ShownText, ControlCharactersFromASetAreEscaped) {
  TempFolder t;
  const std::string placeholder = "PLACEHOLDER-OF-22-BYTE";
  const std::string hostile = "a\x1b]0;owned\x07\x1b[2J\rb\n\x7f\xc2\x85z";
  ASSERT_EQ(hostile.size(), placeholder.size());
  const std::string shown = "a\\x1B]0;owned\\x07\\x1B[2J\\x0Db\\x0A\\x7F\\xC2\\x85z";
  const std::string json = "\"a\\u001b]0;owned\\u0007\\u001b[2J\\u000db\\u000a\\u007f\\u0085z\"";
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
      {{"list", "--disks", "pile", "--json"}, true, "\"path\": " + json},
      {{"list", "--disks", "pile", "--json"}, true, "\"userData\": \"\\u001b[31mred\\u009b\""},
      {{"restore", "--disks", "pile", "--to", "out", "--json"}, true, "{\"path\": " + json + ", \"reason\": \"exists\""},
  };
  for (const Case& c : cases) {
    apptest::Outcome run = Keepsake(c.args, t.Path());
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    EXPECT_TRUE(Contains(c.toOut ? run.out : run.err, c.said)) << run.out << run.err;
    EXPECT_FALSE(RawControl(run.out) || RawControl(run.err)) << run.out << run.err;
  }
}

}  // namespace
