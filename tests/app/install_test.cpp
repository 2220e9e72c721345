// The command as people install it: cmake --install into a prefix (then moved elsewhere),
// and the Debian package from CPack unpacked; each runs a round trip with the build
// folder hidden (or, where it cannot be hidden, watched), so that nothing comes from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Outcome;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

bool CanHideBuildFolder() {
  Outcome probe = apptest::Run({"unshare", "-rm", "sh", "-c", "mount -t tmpfs none \"$0\" && ! ls \"$0\"/keepsake",
                                KEEPSAKE_BUILD_DIR});
  return probe.status == 0;
}

// Runs program with args in folder, in a mount namespace where an empty folder covers the
// build folder. Where no such namespace can be made (a container may forbid it), the
// dynamic loader names every file it loads instead, and none may lie in the build folder.
Outcome WithoutBuildFolder(const std::string& program, std::vector<std::string> args,
                           const std::string& folder) {
  static const bool hide = CanHideBuildFolder();
  std::vector<std::string> command =
      hide ? std::vector<std::string>{"unshare", "-rm", "sh", "-c", "mount -t tmpfs none \"$0\" && exec \"$@\"",
                                      KEEPSAKE_BUILD_DIR, program}
           : std::vector<std::string>{"env", "LD_DEBUG=libs", program};
  command.insert(command.end(), args.begin(), args.end());
  Outcome run = apptest::Run(command, folder);
  EXPECT_FALSE(Contains(run.err, "calling init: " KEEPSAKE_BUILD_DIR "/")) << run.err;
  return run;
}

TEST(Install, InstalledTreeAndPackageRunWithTheBuildFolderOutOfReach) {
  TempFolder t;
  struct Way {
    const char* name;
    std::vector<std::vector<std::string>> steps;  // run in t
    const char* root;                             // the tree that results, below t
  } ways[] = {
      {"cmake --install, then moved",
       {{"cmake", "--install", KEEPSAKE_BUILD_DIR, "--prefix", t / "prefix"}, {"mv", t / "prefix", t / "moved"}},
       "moved"},
      {"cpack, then dpkg-deb -x",
       {{"cpack", "-G", "DEB", "--config", KEEPSAKE_BUILD_DIR "/CPackConfig.cmake", "-B", t / "package"},
        {"sh", "-c", "dpkg-deb -x package/keepsake_*.deb unpacked"}},
       "unpacked/usr"},
  };
  WriteFile(t / "files/a.txt", "alpha");
  WriteFile(t / "files/deep/b.bin", std::string(70000, 'b'));
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    for (const std::vector<std::string>& step : way.steps) {
      Outcome run = apptest::Run(step, t.Path());
      ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    std::string root = t / way.root;
    for (const char* file : {"bin/keepsake", "lib/keepsake/KEEPSAKE.VBX", "lib/keepsake/libkeepsake_host.so",
                             "lib/keepsake/libkeepsake_platform.so", "share/man/man1/keepsake.1",
                             "share/bash-completion/completions/keepsake"})
      EXPECT_TRUE(fs::exists(root + "/" + file)) << file;
    std::string program = root + "/bin/keepsake";

    Outcome version = WithoutBuildFolder(program, {"--version"}, t.Path());
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(Contains(version.out, "control KEEPSAKE 3.1 (" + root + "/lib/keepsake/KEEPSAKE.VBX)")) << version.out;
    std::string pile = t / (std::string("pile-") + way.root[0]);
    std::string out = t / (std::string("out-") + way.root[0]);
    Outcome backup = WithoutBuildFolder(program, {"backup", "--disks", pile, "--disk-size", "64K", "files"}, t.Path());
    ASSERT_EQ(backup.status, 0) << backup.err;
    Outcome restore = WithoutBuildFolder(program, {"restore", "--disks", pile, "--to", out}, t.Path());
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(apptest::Tree(out + "/files"), apptest::Tree(t / "files"));
  }
  Outcome depends = apptest::Run({"sh", "-c", "dpkg-deb -f package/keepsake_*.deb Depends"}, t.Path());
  EXPECT_TRUE(Contains(depends.out, "libstdc++6")) << depends.out;
}

}  // namespace
