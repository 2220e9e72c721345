// JSON written by hand: a few flat fields and lists of records need no library.
#include "app/summary.h"

#include <cstdio>

#include "app/messages.h"
#include "app/progress.h"
#include "app/terminal.h"
#include "app/text_escape.h"

namespace app {
namespace {

// An empty list gives "[]" on one line; otherwise each record starts a new line, with the comma
// put before all but the first.
std::string JsonProblems(const std::vector<FileProblem>& problems) {
  std::string out = "[";
  for (size_t i = 0; i < problems.size(); ++i)
    out += std::string(i == 0 ? "" : ",") + "\n    {\"path\": " + JsonString(problems[i].path) +
           ", \"reason\": " + JsonString(problems[i].reason) +
           ", \"message\": " + JsonString(problems[i].message) + "}";
  return out + (problems.empty() ? "]" : "\n  ]");
}

}  // namespace

void PrintJsonSummary(const Summary& s) {
  ClearProgress();
  // The command goes in without JsonString, so it must be a plain word that needs no escaping.
  std::printf("{\n  \"command\": \"%s\",\n  \"status\": %d,\n", s.command, s.status);
  if (std::string(s.command) == "backup") std::printf("  \"dryRun\": %s,\n", s.dryRun ? "true" : "false");
  // uint64_t may be unsigned long on some platforms, while %llu requires unsigned long long, hence
  // the casts.
  std::printf("  \"files\": %llu,\n  \"bytes\": %llu,\n  \"disks\": %d,\n",
              static_cast<unsigned long long>(s.files), static_cast<unsigned long long>(s.bytes), s.disks);
  if (std::string(s.command) == "backup")
    std::printf("  \"written\": %llu,\n", static_cast<unsigned long long>(s.written));
  if (std::string(s.command) == "restore") std::printf("  \"to\": %s,\n", JsonString(s.to).c_str());
  std::printf("  \"skipped\": %s,\n  \"failed\": %s,\n", JsonProblems(s.skipped).c_str(),
              JsonProblems(s.failed).c_str());
  std::string errors = "[";
  for (size_t i = 0; i < ErrorsSaid().size(); ++i)
    errors += std::string(i == 0 ? "" : ", ") + JsonString(ErrorsSaid()[i]);
  std::printf("  \"errors\": %s]\n}\n", errors.c_str());
  std::fflush(stdout);
}

void RunClock::Report(const Options& options, uint64_t bytes) const {
  if (options.quiet || !StderrIsTerminal()) return;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The guard avoids dividing by zero when no time has passed; 1000000 bytes in 4 seconds give
  // 250000 a second.
  double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  Say(Fill(Msg::TookTime, {Duration(seconds), Rate(rate)}));
}

void NameFile(const Options& options, const std::string& stored) {
  if (!options.verbose) return;
  ClearProgress();
  // With --json the names go to standard error, so that standard output holds nothing but the JSON
  // object.
  std::FILE* out = options.json ? stderr : stdout;
  std::fprintf(out, "%s\n", Printable(stored).c_str());
  // Flushed at each name, so that a reader behind a pipe sees it as the run reaches the file.
  std::fflush(out);
}

}  // namespace app
