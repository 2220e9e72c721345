// A whole restore through the host, on the shared rig's machine whose disks hold the
// fuzzer's bytes as the volumes of a set: Action 2, then Action 3 with every file chosen.
// The input is cut into volumes at each kDiskBreak; volume n lies on disk n as A:\SET.00n.
// Every file goes to a folder of its own on C:, so no restore meets another's file or a
// volume. Whatever the bytes, both runs must end with a Result of -1 or 0, no DOS file
// open, no string handle alive or faulted, and no memory block held once the list is
// cleared.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/rig/rig.h"

namespace {

constexpr std::string_view kDiskBreak = "\n--disk--\n";
constexpr size_t kMostVolumes = 4;

// A damaged volume is asked for again and again; the answer gives up after this many
// prompts in one run.
constexpr int kPromptsPerRun = 12;

std::vector<std::string> Volumes(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> volumes;
  for (;;) {
    size_t at = input.find(kDiskBreak);
    if (at == std::string_view::npos || volumes.size() + 1 == kMostVolumes) break;
    volumes.emplace_back(input.substr(0, at));
    input.remove_prefix(at + kDiskBreak.size());
  }
  volumes.emplace_back(input);
  return volumes;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

// Inserts the disk a prompt names (the last of the pile for the last disk) while the pile
// has it, and cancels after kPromptsPerRun prompts of the run; *prompts counts them.
void AnswerPrompts(rig::Rig& rig, int* prompts) {
  auto insert = [&rig, prompts](int disk, host::EventArgs& args) {
    if (++*prompts > kPromptsPerRun || disk < 1 || disk > rig.DiskCount()) {
      args.SetInteger("Cancel", -1);
    } else {
      rig.Insert(disk);
    }
  };
  rig.On("GetNextDisk", [insert](host::EventArgs& args, int) {
    insert(args.Integer("DiskNumber"), args);
  });
  rig.On("GetLastDisk", [insert, &rig](host::EventArgs& args, int) {
    insert(rig.DiskCount(), args);
  });
}

void Run(rig::Rig& rig, int action, int* prompts) {
  *prompts = 0;
  Check(rig.Action(action) == 0);
  int32_t result = rig.Number("Result");
  Check(result == -1 || result == 0);
  Check(rig.OpenFiles() == 0 && rig.LiveCountedStrings() == 0 && rig.Faults().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> volumes = Volumes(data, size);
  rig::Options options;
  options.disks = static_cast<int>(volumes.size());
  options.checkLeaks = false;
  rig::Rig rig(options);
  for (size_t n = 1; n <= volumes.size(); ++n) {
    rig::Rig::WriteTree(rig.DiskFolder(static_cast<int>(n)),
                        {{"SET.00" + std::to_string(n), volumes[n - 1]}});
  }
  rig.MakeFolder("C:\\OUT");
  rig.Set("BackupStartPath", "A:\\SET.DAT");
  int prompts = 0;
  AnswerPrompts(rig, &prompts);
  rig.On("GetDestination", [](host::EventArgs& args, int nth) {
    args.SetString("Path", "C:\\OUT\\F" + std::to_string(nth));
  });
  Run(rig, 2, &prompts);
  Run(rig, 3, &prompts);
  rig.Clear();
  Check(rig.LiveMemoryBlocks() == 0);
  return 0;
}
