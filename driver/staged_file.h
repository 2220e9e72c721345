// staged_file.h: a restored file is written under a temporary name in its target folder
// and takes its real name only once it is whole, so that no file under a real name is ever
// cut off, and a hard link planted at the real name is replaced rather than written
// through.
//
// The temporary name is ".NAME.keepsake" (with a number behind it when that exists), in
// the folder of the real name. Finish checks the file's size against the stored one,
// gives it the stored date and time (also when the control could not: a file that ends a
// set's last volume is left without them) and the read-only attribute, and renames it
// over the real name. Discard removes it, or keeps it as NAME.partial.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace driver {

// What the set says of a file.
struct StoredFacts {
  uint32_t size = 0;
  bool dated = false;  // date and time below are known
  uint16_t date = 0;   // DOS packed, local time
  uint16_t time = 0;
  bool readOnly = false;
};

// A DOS date and time (local time, 2-second steps) as the host's time.
timespec DosHostTime(uint16_t date, uint16_t time);

class StagedFile {
 public:
  StagedFile() = default;
  // A fresh temporary name beside host, whose drive path is dosPath.
  StagedFile(const std::string& host, const std::string& dosPath);

  // True when the temporary file has been made.
  bool Made() const;
  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& TemporaryDosPath() const { return temporaryDos_; }

  // Gives the temporary file its real name. False when it does not have the stored size
  // (why empty) or cannot be renamed (why says so); it is removed then.
  bool Finish(const StoredFacts& facts, bool keepTime, std::string* why);
  // The name the partial file is kept under (keep set), or "" when it is removed.
  std::string Discard(bool keep);
  // Keeps the temporary file as the real name with suffix behind it: that name, or "" when
  // it could not be kept (it is removed then).
  std::string KeepAs(const std::string& suffix);
  // The temporary file emptied for writing anew (it is the program's own: never a link);
  // null when it cannot be.
  std::FILE* Rewrite();

 private:
  std::string host_;
  std::string temporary_;
  std::string temporaryDos_;
};

}  // namespace driver
