// pile_lock.h: one backup at a time onto a pile of disks (or a folder of disk images).
//
// The lock is the file kPileLockName in the pile's folder, held with flock for the whole
// run and holding the holder's process id. A second backup waits a moment for it, then
// tells which process holds it and gives up. The file goes when the run ends; one left by
// a killed run holds no lock and is taken over.
#pragma once

#include <string>

#include "driver/notes.h"

namespace driver {

inline constexpr char kPileLockName[] = ".keepsake-lock";

class PileLock {
 public:
  PileLock() = default;
  PileLock(const PileLock&) = delete;
  PileLock& operator=(const PileLock&) = delete;
  ~PileLock();

  // Takes the lock of the pile folder (which exists); false, told why, when it is held.
  bool Take(const std::string& pile, Listener& listener);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace driver
