// exclude.h: the exclusions of a backup, patterns matched as tar matches its exclusions.
//
// A pattern is a shell pattern (* ? [...], \ quoting the next character) in which * and ?
// also match "/". It excludes a path (with "/" between its names) when it matches the
// whole path, or any tail of it that begins behind a "/", or a leading part of either that
// ends before a "/" (so "build" leaves out "src/build/x.o", and "src/*.o" leaves out
// "src/a/x.o"). A folder that is excluded is not looked into.
#pragma once

#include <string>
#include <vector>

namespace driver {

class Exclusions {
 public:
  explicit Exclusions(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}
  bool Excludes(const std::string& path) const;

 private:
  std::vector<std::string> patterns_;
};

}  // namespace driver
