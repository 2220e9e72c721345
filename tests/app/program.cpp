/*
 * Starts a program in a child process and hands back its exit status and everything it printed,
 * with helpers to prepare and inspect the files it works on. Keepsake and the strace wrappers only
 * build a command line, and Run does the forking, redirecting and waiting. Output travels through
 * files in a TempFolder that lives as long as one Run call, so a child that prints a lot cannot
 * block on a full pipe.
 */
#include "program.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace apptest {

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "keepsake-app-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern holds the real folder name only after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code error;
  fs::remove_all(path_, error);
}

Outcome Keepsake(const std::vector<std::string>& args, const std::string& folder,
                 const std::string* input, int user) {
  std::vector<std::string> command{KEEPSAKE_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  return Run(command, folder, input, user);
}

namespace {

// keepsake with args under strace, its record going to trace, with strace's options between.
Outcome UnderStrace(const std::string& trace, const std::vector<std::string>& options,
                    const std::vector<std::string>& args, const std::string& folder, const std::string* input) {
  const char* given = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and ours goes last so that it wins: verbosity=1 becomes
  // ASAN_OPTIONS=verbosity=1:detect_leaks=0.
  std::string sanitizer = std::string("ASAN_OPTIONS=") + (given != nullptr ? std::string(given) + ":" : "") +
                          "detect_leaks=0";
  std::vector<std::string> command{"env", sanitizer, "strace", "-f", "-y", "-o", trace};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(KEEPSAKE_PROGRAM);
  command.insert(command.end(), args.begin(), args.end());
  return Run(command, folder, input);
}

}  // namespace

Outcome Traced(const std::string& trace, const std::string& calls, const std::vector<std::string>& args,
               const std::string& folder, const std::string* input) {
  return UnderStrace(trace, {"-e", "trace=" + calls}, args, folder, input);
}

Outcome Counted(const std::string& counts, const std::vector<std::string>& args, const std::string& folder) {
  return UnderStrace(counts, {"-c"}, args, folder, nullptr);
}

Outcome KilledAt(const std::string& trace, const std::string& path, int call, const std::vector<std::string>& args,
                 const std::string& folder) {
  // The count covers only calls that pass the -P filter. strace ends itself with the signal that
  // killed its program, so Run reports 137 for a kill that happened.
  return UnderStrace(trace, {"-P", path, "-e", "inject=all:signal=KILL:when=" + std::to_string(call)}, args, folder,
                     nullptr);
}

Outcome Run(const std::vector<std::string>& command, const std::string& folder,
            const std::string* input, int user) {
  TempFolder streams;
  std::string out = streams / "out", err = streams / "err", in = "/dev/null";
  if (input != nullptr) {
    in = streams / "in";
    WriteFile(in, *input);
  }
  pid_t child = fork();
  if (child == 0) {
    // The child leaves through _exit, because a normal exit would run the parent's exit handlers
    // and flush its copied buffers a second time.
    if (chdir(folder.c_str()) != 0) _exit(127);
    int fdIn = open(in.c_str(), O_RDONLY);
    int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fdIn, 0);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    // Groups and gid must change before setuid gives up the right to change them. The 0600 stream
    // files are already open by now, so the new user can still use them.
    if (user != -1 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  // An exit code of 3 stays 3, while death by SIGKILL (9) gives 137, as a shell reports it.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  return outcome;
}

int OrdinaryUserOwning(const std::string& folder) {
  if (geteuid() != 0) return -1;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return -1;
  int user = static_cast<int>(nobody->pw_uid);
  // lchown changes a link itself, never the file it points to, which may lie outside folder.
  if (lchown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return -1;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return -1;
  return user;
}

std::vector<std::pair<std::string, std::string>> Tree(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files.emplace_back(fs::relative(entry.path(), root).generic_string(), ReadFile(entry.path()));
  // Directory order is unspecified, so sorting makes two trees comparable with ==.
  std::sort(files.begin(), files.end());
  return files;
}

void WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

int Patch(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = ReadFile(path);
  int count = 0;
  // Each search restarts at the first byte, so to must not contain from, or the loop would never
  // end.
  for (size_t at; (at = bytes.find(from)) != std::string::npos; ++count) bytes.replace(at, from.size(), to);
  WriteFile(path, bytes);
  return count;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A missing file and an empty one both read as an empty string.
  text << in.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // Seed 1 steps to 0x41C67EA6, giving 0x41 first.
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

}  // namespace apptest
