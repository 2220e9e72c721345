// summary.h: how a backup, restore or verify reports itself besides its summary line.
//
// - With --json, one JSON object on standard output at the end, whatever the outcome:
//   {"command", "status", "dryRun", "files", "bytes", "disks", "written" (backup), "to"
//   (restore), "skipped" and "failed" as [{"path", "reason", "message"}], "errors" (every
//   error the run said, as said)}. Paths and texts are JSON strings (JsonString of
//   text_escape.h).
// - On a terminal (standard error), unless --quiet: the time the run took and its speed.
// - With -v: each file's stored path as it is stored, restored or verified, on standard
//   output (standard error with --json, which standard output carries).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

namespace app {

struct FileProblem {
  std::string path;
  std::string reason;   // a word for scripts: "unreadable", "exists", ...
  std::string message;  // in words, in the chosen language
};

struct Summary {
  const char* command = "";
  int status = 0;
  bool dryRun = false;
  uint64_t files = 0;
  uint64_t bytes = 0;
  int disks = 0;
  uint64_t written = 0;  // bytes written to the volumes (backup)
  std::string to;        // the folder restored into (restore)
  std::vector<FileProblem> skipped;
  std::vector<FileProblem> failed;
};

void PrintJsonSummary(const Summary& summary);

// Measures a run from its construction.
class RunClock {
 public:
  // "took 0:12, 1.4 MB/s" on a terminal, unless options.quiet.
  void Report(const Options& options, uint64_t bytes) const;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// -v: names stored (a stored path) as the run reaches it.
void NameFile(const Options& options, const std::string& stored);

}  // namespace app
