// program.h: running the real keepsake program as a person or a script would, in temporary
// folders of the test's own.
#pragma once

#include <string>
#include <vector>

namespace apptest {

// A fresh folder under $TMPDIR, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs command (a program found on PATH, and its arguments) in folder, standard input from
// /dev/null or the text given; as the user of that id when user is not -1.
Outcome Run(const std::vector<std::string>& command, const std::string& folder = ".",
            const std::string* input = nullptr, int user = -1);

// Runs keepsake with args, standard input from /dev/null (or the text given), in folder;
// as the user of that id when user is not -1 (the test must be root then).
Outcome Keepsake(const std::vector<std::string>& args, const std::string& folder = ".",
                 const std::string* input = nullptr, int user = -1);

// Runs keepsake with args under strace, the system calls named in calls (as strace's
// -e trace= takes them) written with their paths to the file trace. The sanitizers' leak
// check, which cannot run under ptrace, is off. No trace is written where strace is missing.
Outcome Traced(const std::string& trace, const std::string& calls, const std::vector<std::string>& args,
               const std::string& folder = ".", const std::string* input = nullptr);

// Runs keepsake with args under strace -c, its table of system calls and their counts
// written to the file counts. No table is written where strace is missing.
Outcome Counted(const std::string& counts, const std::vector<std::string>& args, const std::string& folder = ".");

// Runs keepsake with args under strace, which kills it (SIGKILL) at its call-th system call
// that touches path (by name, or through a descriptor opened on it), as a kill at that moment
// would; those calls are recorded in the file trace. No trace is written where strace is
// missing.
Outcome KilledAt(const std::string& trace, const std::string& path, int call, const std::vector<std::string>& args,
                 const std::string& folder = ".");

// The id of an ordinary user for whom file permissions hold, when the test runs as root
// (for whom they do not); -1 otherwise. Gives every file below folder to that user.
int OrdinaryUserOwning(const std::string& folder);

// Files below root as relative path -> content.
std::vector<std::pair<std::string, std::string>> Tree(const std::string& root);

void WriteFile(const std::string& path, const std::string& content);
// Replaces every occurrence of from in the file by to, of the same length; gives the count.
int Patch(const std::string& path, const std::string& from, const std::string& to);
std::string ReadFile(const std::string& path);
bool Contains(const std::string& text, const std::string& part);
// Bytes that do not compress, the same for the same seed.
std::string Noise(size_t size, uint32_t seed);

}  // namespace apptest
