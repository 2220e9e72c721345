/*
 * Judges a salvage run twice over: by what its JSON report says and by what it left on disk.
 * CheckSalvaged has FilesOf turn the report into outcomes and good ranges by path, compares these
 * with the wanted ones, then hands each to CheckWritten, which holds the output folder against the
 * originals. The parsing is plain text search, so it relies on the report's exact spacing and on
 * each file having its own line.
 */
#include "salvage_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "program.h"

namespace fs = std::filesystem;

namespace apptest {

namespace {

// The number behind key in text from at on, and where it ends.
uint64_t NumberAfter(const std::string& text, const std::string& key, size_t* at) {
  *at = text.find(key, *at) + key.size();
  size_t end = text.find_first_not_of("0123456789", *at);
  uint64_t number = std::stoull(text.substr(*at, end - *at));
  *at = end;
  return number;
}

// The text between key's quotes in line.
std::string Quoted(const std::string& line, const std::string& key) {
  // The key comes with its own quotes and must be in line; the 3 passes the colon, the space and
  // the opening quote.
  size_t from = line.find(key + ": \"") + key.size() + 3;
  return line.substr(from, line.find('"', from) - from);
}

}  // namespace

std::map<std::string, Reported> FilesOf(const std::string& json) {
  std::map<std::string, Reported> files;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("{\"path\": ") == std::string::npos) continue;
    Reported reported{Quoted(line, "\"outcome\""), ""};
    size_t at = line.find("\"good\": [");
    const size_t end = line.find(']', at);
    // Stops at the list's closing bracket; each NumberAfter moves at on, so the next search finds
    // the next range.
    while (line.find("\"offset\"", at) < end) {
      uint64_t offset = NumberAfter(line, "\"offset\": ", &at);
      uint64_t length = NumberAfter(line, "\"length\": ", &at);
      // Offset 425984 with length 294912 becomes "425984-720896", the end being one past the last
      // good byte.
      reported.good += (reported.good.empty() ? "" : " ") + std::to_string(offset) + "-" + std::to_string(offset + length);
    }
    files[Quoted(line, "\"path\"")] = reported;
  }
  return files;
}

void CheckWritten(const std::string& folder, const std::string& name, const std::string& original,
                  const Reported& reported) {
  SCOPED_TRACE(name);
  const std::string whole = folder + "/" + name;
  const std::string damaged = whole + ".damaged";
  if (reported.outcome == "whole") {
    EXPECT_EQ(ReadFile(whole), original);
    EXPECT_FALSE(fs::exists(damaged));
    return;
  }
  EXPECT_FALSE(fs::exists(whole));
  if (reported.outcome == "lost" || reported.outcome == "refused") {
    EXPECT_FALSE(fs::exists(damaged));
    return;
  }
  std::string bytes = ReadFile(damaged);
  ASSERT_EQ(bytes.size(), original.size());
  // Starts as zeros and takes only the good ranges, so a nonzero byte written outside them fails
  // even if it matches the original.
  std::string expected(original.size(), '\0');
  std::istringstream ranges(reported.good);
  for (std::string range; ranges >> range;) {
    size_t from = std::stoul(range), to = std::stoul(range.substr(range.find('-') + 1));
    expected.replace(from, to - from, original, from, to - from);
  }
  EXPECT_TRUE(bytes == expected) << "good ranges hold the original, the rest zeros";
}

void Zero(const std::string& file, size_t from, size_t n) {
  std::string bytes = ReadFile(file);
  // The range must lie inside the file: n zeros go in however few bytes are left to replace, so an
  // overrun would lengthen it.
  bytes.replace(from, n, std::string(n, '\0'));
  WriteFile(file, bytes);
}

void CheckSalvaged(const std::string& json, const std::string& folder,
                   const std::map<std::string, std::string>& wanted,
                   const std::map<std::string, std::string>& originals) {
  std::map<std::string, Reported> reported = FilesOf(json);
  // Equal counts, with every wanted name found below, rule out extra files.
  EXPECT_EQ(reported.size(), wanted.size()) << json;
  for (const auto& [name, want] : wanted) {
    ASSERT_EQ(reported.count(name), 1u) << name << "\n" << json;
    const Reported& got = reported[name];
    if (want == "whole" || want == "lost" || want == "refused")
      EXPECT_EQ(got.outcome, want) << name;
    else
      EXPECT_EQ(got.outcome + " " + got.good, "damaged " + want) << name;
    CheckWritten(folder, name, originals.at(name), got);
  }
}

}  // namespace apptest
