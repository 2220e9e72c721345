// Which files a backup takes: what a set cannot hold is skipped with a warning each (or
// refused whole with --strict), and --exclude and --files-from choose as tar chooses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::TempFolder;
using apptest::Tree;
using apptest::WriteFile;

namespace {

// The stored paths of the set on pile, with "/", sorted.
std::vector<std::string> Listed(const std::string& folder, int user = -1) {
  apptest::Outcome list = Keepsake({"list", "--disks", "pile"}, folder, nullptr, user);
  EXPECT_EQ(list.status, 0) << list.err;
  std::vector<std::string> paths;
  std::istringstream lines(list.out);
  bool table = false;  // behind the column titles, which end with "Path"
  for (std::string line; std::getline(lines, line);) {
    if (!table) {
      // The line that ends with the titles is dropped too, and so is whatever comes before it. The
      // test of the size comes first because compare throws when its start, size() - 4, wraps
      // round on a shorter line.
      table = line.size() >= 4 && line.compare(line.size() - 4, 4, "Path") == 0;
      continue;
    }
    // The path is the last column, so it starts behind the last pair of spaces. A single space
    // stays part of the name, as in src/with space.txt; a name with two spaces in a row would be
    // cut.
    std::string path = line.substr(line.rfind("  ") + 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// One tree holds an entry for every reason to skip. The strict run goes first because it must
// leave no pile at all, then the plain run stores the rest, and a restore shows what really
// reached the set.
TEST(BackupChoice, WhatASetCannotHoldIsSkippedWithAWarningEach) {
  TempFolder t;
  WriteFile(t / "tree/keep/a.txt", "a");
  WriteFile(t / "tree/keep/Twin.txt", "first of the twins");
  struct Unstorable {
    std::string path;  // below tree/
    const char* why;
  };
  // The twins differ only in the case of one letter, and the one spelled Twin.txt is expected to
  // stay. In the deep case tree/deep/ is 10 bytes and the name 130, which gives the 140 of the
  // message.
  std::vector<Unstorable> cases{
      {"back\\slash", "a name with \\ : * or ?"},
      {"co:lon", "a name with \\ : * or ?"},
      {"star*", "a name with \\ : * or ?"},
      {"what?", "a name with \\ : * or ?"},
      {"keep/twin.txt", "the set does not tell it from tree/keep/Twin.txt"},
      {"deep/" + std::string(130, 'n'), "the stored path would have 140 bytes"},
      {"locked.txt", "cannot be read"},
      {"shut", "cannot be read"},
      {"link", "a symbolic link"},
      {"pipe", "not a regular file"},
  };
  // The three left out here are no plain files: a folder, a symbolic link and a FIFO are made for
  // them below.
  for (const Unstorable& c : cases)
    if (c.path != "shut" && c.path != "link" && c.path != "pipe") WriteFile(t / ("tree/" + c.path), "x");
  // The folder is expected to give one warning for itself and none for the file in it, or the
  // count checked below would be one too high. The file shows up in the restore when permissions
  // do not hold.
  WriteFile(t / "tree/shut/inside", "x");
  fs::create_symlink("keep/a.txt", t / "tree/link");
  ASSERT_EQ(mkfifo((t / "tree/pipe").c_str(), 0600), 0);
  // Permission bits do not stop root from reading, so under root the program has to run as another
  // user for the two unreadable entries to mean anything; -1 says there is none.
  int user = apptest::OrdinaryUserOwning(t.Path());
  bool permissionsHold = geteuid() != 0 || user != -1;
  if (permissionsHold) {
    fs::permissions(t / "tree/locked.txt", fs::perms::none);
    fs::permissions(t / "tree/shut", fs::perms::none);
  } else {  // root, and no other user to run as: the two stay readable and are stored
    // Taking the two out of the list keeps the loop over the warnings and the expected total in
    // step: 10 entries, or 8 without them.
    cases.erase(std::remove_if(cases.begin(), cases.end(), [](const Unstorable& c) {
      return c.path == "locked.txt" || c.path == "shut";
    }), cases.end());
  }

  apptest::Outcome refused = Keepsake({"backup", "--disks", "pile", "--strict", "tree"}, t.Path(), nullptr, user);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Contains(refused.err, "error: tree/pipe: not a regular file")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "nothing was written")) << refused.err;
  EXPECT_FALSE(fs::exists(t / "pile"));

  apptest::Outcome backup = Keepsake({"backup", "--disks", "pile", "tree"}, t.Path(), nullptr, user);
  // The owner cannot list or empty a folder without permissions, so they come back as soon as the
  // run is over. The locked file needs no such step, since removing a file asks for rights on its
  // folder.
  fs::permissions(t / "tree/shut", fs::perms::owner_all);
  // Skipping makes the status 1 although the set is written; the restore below reads it and ends
  // with 0.
  EXPECT_EQ(backup.status, 1);
  for (const Unstorable& c : cases)
    EXPECT_TRUE(Contains(backup.err, "warning: tree/" + c.path + ": skipped, " + c.why)) << c.path << "\n" << backup.err;
  EXPECT_TRUE(Contains(backup.err, std::to_string(cases.size()) + " files or folders were skipped")) << backup.err;

  apptest::Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path(), nullptr, user);
  EXPECT_EQ(restore.status, 0) << restore.err;
  // The order matters in the comparison: Twin.txt stands before a.txt because capitals have the
  // lower byte values.
  std::vector<std::pair<std::string, std::string>> stored{{"tree/keep/Twin.txt", "first of the twins"},
                                                          {"tree/keep/a.txt", "a"}};
  if (!permissionsHold) stored.insert(stored.end(), {{"tree/locked.txt", "x"}, {"tree/shut/inside", "x"}});
  EXPECT_EQ(Tree(t / "out"), stored);
  if (!permissionsHold)
    GTEST_SKIP() << "unreadable files not tried: running as root with no ordinary user to run as, "
                    "and permissions do not hold for root";
}

// A tree of files and folders whose names the patterns below catch in every way tar knows.
void MakeChoiceTree(const std::string& root) {
  // The content of a file is its own path. The name build occurs at two depths, and there are a
  // hidden folder, a trailing tilde, a space, brackets and a leading dash.
  for (const char* path : {"src/main.c", "src/main.o", "src/lib/util.c", "src/lib/util.o", "src/.git/HEAD",
                           "src/build/out.bin", "src/docs/a.md", "src/docs/build/b.md", "src/x.c~",
                           "src/with space.txt", "src/[brackets].c", "src/-dash", "top.txt"})
    WriteFile(root + "/" + path, path);
}

// tar's own choice of the same arguments, as the sorted paths of its regular files.
std::vector<std::string> TarChoice(const std::string& folder, const std::string& arguments) {
  // tar lists a folder with a slash at its end, which is what grep drops. The arguments go through
  // the shell as they are, so the caller quotes the patterns, and a pattern must not hold a single
  // quote.
  std::string command = "cd '" + folder + "' && tar -cf - " + arguments + " | tar -tf - | grep -v '/$' | sort";
  std::vector<std::string> paths;
  FILE* pipe = popen(command.c_str(), "r");
  char line[4096];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string path = line;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    paths.push_back(path);
  }
  // When popen fails, -1 stands in for the status, so the check fails without handing pclose a
  // null pointer.
  EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << command;
  return paths;
}

TEST(BackupChoice, ExcludeAndFilesFromChooseAsTarDoes) {
  TempFolder t;
  MakeChoiceTree(t.Path());
  // No expected paths are written down, since tar decides them. For example *.o takes out
  // src/main.o and src/lib/util.o, and [[]* catches the name that begins with a bracket. One case
  // gives two patterns at once.
  struct Case {
    std::vector<std::string> patterns;
  } cases[] = {
      {{"*.o"}}, {{"build"}}, {{".*"}}, {{"src/lib"}}, {{"lib/*.c"}}, {{"*~", "src/docs/*"}},
      {{"[[]*"}}, {{"\\[brackets].c"}}, {{"*/build/*"}}, {{"docs/"}}, {{"s*c/m*"}}, {{"util.?"}},
  };
  for (const Case& c : cases) {
    std::string tarArguments;
    std::vector<std::string> args{"backup", "--disks", "pile", "--overwrite", "-q"};
    for (const std::string& pattern : c.patterns) {
      // The same pattern goes to both programs: in quotes for tar, whose command passes through a
      // shell, and bare in the argument list for keepsake.
      tarArguments += "--exclude='" + pattern + "' ";
      args.push_back("--exclude=" + pattern);
    }
    SCOPED_TRACE(tarArguments);
    args.insert(args.end(), {"src", "top.txt"});
    fs::remove_all(t / "pile");
    apptest::Outcome backup = Keepsake(args, t.Path());
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(Listed(t.Path()), TarChoice(t.Path(), tarArguments + "src top.txt"));
  }

  // A list as find -print0 gives it: a leading dash makes a name, not an option.
  std::string list = std::string("src/lib\0-dash-first\0src/with space.txt\0top.txt", 46);
  WriteFile(t / "-dash-first", "d");
  // The list holds NUL bytes, so its length is given outright: 7 + 1 + 11 + 1 + 18 + 1 + 7 = 46.
  // Without it the string would end after src/lib. The last path has no NUL behind it.
  WriteFile(t / "list0", list);
  // The second round reads the same list from standard input, while tar takes it from the file
  // both times.
  for (const char* from : {"list0", "-"}) {
    SCOPED_TRACE(from);
    // These runs do not pass --overwrite, so a set left by the round before would make them fail.
    fs::remove_all(t / "pile");
    apptest::Outcome backup = Keepsake({"backup", "--disks", "pile", "--null", "--files-from", from,
                                        "--exclude", "*.o"}, t.Path(), &list);
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(Listed(t.Path()), TarChoice(t.Path(), "--exclude='*.o' --null --files-from=list0"));
  }
  // This list goes by lines, with an empty one in the middle, and a path on the command line is
  // added to what it names.
  WriteFile(t / "lines", "src/docs\n\ntop.txt\n");
  fs::remove_all(t / "pile");
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "-T", "lines", "src/main.c"}, t.Path()).status, 0);
  EXPECT_EQ(Listed(t.Path()), TarChoice(t.Path(), "-T lines src/main.c"));

  apptest::Outcome missing = Keepsake({"backup", "--disks", "pile", "-T", "no-list"}, t.Path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Contains(missing.err, "no-list: the list of paths cannot be read")) << missing.err;
}

}  // namespace
