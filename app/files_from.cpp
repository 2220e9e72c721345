// Read whole, then split: the list is small beside the files it names.
#include "app/files_from.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/messages.h"

namespace app {

bool ReadFilesFrom(const std::string& file, bool null, std::vector<std::string>& paths) {
  bool standardInput = file == "-";
  std::FILE* in = standardInput ? stdin : std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    SayError(Fill(Msg::CannotReadList, {file, std::strerror(errno)}));
    return false;
  }
  std::string text;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  bool failed = std::ferror(in) != 0;
  // Kept before fclose, which may set errno itself.
  int error = errno;
  // Standard input was not opened here, so it stays open.
  if (!standardInput) std::fclose(in);
  if (failed) {
    SayError(Fill(Msg::CannotReadList, {file, std::strerror(error)}));
    return false;
  }
  char end = null ? '\0' : '\n';
  // With newline as the end, the four bytes a, newline, newline, b give a, then an empty piece
  // from 2 to 2 that is dropped, then b, whose stop is the text's size; start becomes 5 and the
  // loop ends.
  for (size_t start = 0; start < text.size();) {
    size_t stop = text.find(end, start);
    if (stop == std::string::npos) stop = text.size();
    if (stop > start) paths.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return true;
}

}  // namespace app
