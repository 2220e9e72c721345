// recorder.h: a listener that keeps every note the driver tells, and every prompt for a
// medium, answered "not inserted".
#pragma once

#include <string>
#include <vector>

#include "driver/notes.h"

namespace driver_test {

struct Told {
  driver::Level level;
  driver::Note note;
};

class Recorder : public driver::Listener {
 public:
  void Tell(driver::Level level, const driver::Note& note) override { told.push_back({level, note}); }
  bool AwaitMedium(const std::string& prompt) override {
    prompts.push_back(prompt);
    return false;
  }
  std::vector<Told> told;
  std::vector<std::string> prompts;
};

}  // namespace driver_test
