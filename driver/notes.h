// notes.h: what the driver tells its application while it works. The driver never prints:
// each thing it has to say is a Note, a typed value (what happened, and the disk, path,
// DOS error or counts it concerns), given to the application's Listener with the weight it
// has. The application puts each into words, in its language, and shows it as it likes.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

// How much a note weighs: news, a warning (the run goes on as asked), or an error.
enum class Level { Info, Warning, Error };

// What happened. The fields of Note that each topic fills are named beside it.
enum class Topic {
  // A backup's lock of its pile (pile_lock.h).
  CannotLock,   // path: the pile; text: the system's words for why
  PileInUse,    // path: the pile
  PileInUseBy,  // path: the pile; text: the holder's process id
};

struct Note {
  Topic topic;
  std::string path;   // the file, folder, image or pile it concerns
  std::string text;   // a second name, or words that come from elsewhere (the system's)
  int disk = 0;       // a disk's number
  uint16_t dosError = 0;
  uint64_t count = 0;
};

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void Tell(Level level, const Note& note) = 0;
};

}  // namespace driver
