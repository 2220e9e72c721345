// The man page and the bash completion against the command's own definitions, as its
// --help lists them: every option of every command, the commands, the disk sizes and the
// languages, nothing more and nothing less; and the help and usage errors in German.
#include <gtest/gtest.h>

#include <map>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "program.h"

using apptest::Keepsake;
using apptest::Outcome;
using Names = std::set<std::string>;

namespace {

// The commands that take the options of every command; salvage takes a few of them only.
const char* const kCommands[] = {"backup", "list", "verify", "restore"};

// "-v" and "--verbose" from a text that writes options as man pages and help do.
Names OptionsIn(const std::string& text) {
  Names names;
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = 0; (at = text.find('-', at)) != std::string::npos;) {
    bool starts = at == 0 || std::string(" \t\",").find(text[at - 1]) != std::string::npos;
    size_t name = at + (at + 1 < text.size() && text[at + 1] == '-' ? 2 : 1);
    size_t end = name;
    while (end < text.size() && (letter(text[end]) || (end > name && text[end] == '-'))) ++end;
    if (starts && end > name && letter(text[name])) names.insert(text.substr(at, end - at));
    at = end > at ? end : at + 1;
  }
  return names;
}

// The lines of a --help section ("Options:", "Subcommands:"), up to the next blank line.
std::vector<std::string> HelpSection(const std::string& help, const std::string& title) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == title) inside = true;
    else if (line.empty()) inside = false;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

std::string Help(const std::string& command, const std::string& language = "en") {
  std::vector<std::string> args{"--help", "--lang", language};
  if (!command.empty()) args.insert(args.begin(), command);
  Outcome help = Keepsake(args);
  EXPECT_EQ(help.status, 0) << help.err;
  return help.out;
}

// The options that --help lists for command ("" for the program itself).
Names HelpOptions(const std::string& command, const std::string& language = "en") {
  Names names;
  for (const std::string& line : HelpSection(Help(command, language), language == "de" ? "Optionen:" : "Options:"))
    if (line.rfind("  -", 0) == 0) {
      Names found = OptionsIn(line.substr(0, line.find(' ', 2)));
      names.insert(found.begin(), found.end());
    }
  return names;
}

// The man page's options by section: the commands' own (.SS under COMMANDS), "every" (the
// options of every command) and "" (the program's own, OPTIONS); each from the line after .TP.
std::map<std::string, Names> ManOptions() {
  std::map<std::string, Names> sections;
  std::istringstream in(apptest::ReadFile(KEEPSAKE_SOURCE_DIR "/app/keepsake.1"));
  std::string section = "?", line;
  bool item = false;
  while (std::getline(in, line)) {
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    if (line.rfind(".SH", 0) == 0)
      section = line == ".SH OPTIONS OF EVERY COMMAND" ? "every" : line == ".SH OPTIONS" ? "" : "?";
    else if (line.rfind(".SS ", 0) == 0)
      section = line.substr(4);
    else if (item) {
      Names found = OptionsIn(line);
      sections[section].insert(found.begin(), found.end());
    }
    item = line == ".TP";
  }
  return sections;
}

// What the completion offers after the words typed (the last one being completed).
Names Completed(const std::vector<std::string>& words) {
  std::string array;
  for (const std::string& word : words) array += " '" + word + "'";
  std::string script = "source '" KEEPSAKE_SOURCE_DIR "/app/keepsake.bash-completion'; COMP_WORDS=(keepsake" + array +
                       "); COMP_CWORD=" + std::to_string(words.size()) + "; _keepsake; printf '%s\\n' \"${COMPREPLY[@]}\"";
  Outcome run = apptest::Run({"bash", "-c", script});
  EXPECT_EQ(run.status, 0) << run.err;
  Names names;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

TEST(Manual, ManPageAndCompletionHoldEveryOptionOfEveryCommand) {
  std::map<std::string, Names> man = ManOptions();
  Names every = man["every"];
  for (std::string command : kCommands) {
    SCOPED_TRACE(command);
    Names help = HelpOptions(command);
    Names documented = man[command];
    documented.insert(every.begin(), every.end());
    EXPECT_EQ(documented, help) << "the man page's options of " << command;
    EXPECT_EQ(Completed({command, "-"}), help);
    EXPECT_EQ(HelpOptions(command, "de"), help) << "the German help";
  }
  Names salvage = HelpOptions("salvage");
  EXPECT_EQ(man["salvage"], salvage) << "the man page's options of salvage";
  EXPECT_EQ(Completed({"salvage", "-"}), salvage);
  EXPECT_EQ(HelpOptions("salvage", "de"), salvage) << "the German help";
  Names top = HelpOptions("");
  EXPECT_EQ(man[""], top);
  EXPECT_EQ(Completed({"-"}), top);

  Names commands;
  for (const std::string& line : HelpSection(Help(""), "Subcommands:")) commands.insert(line.substr(2, line.find(' ', 2) - 2));
  EXPECT_EQ(Completed({""}), commands);
  Names known(std::begin(kCommands), std::end(kCommands));
  known.insert("salvage");
  EXPECT_EQ(commands, known);
}

TEST(Manual, CompletionOffersTheSizesAndLanguagesThatHelpNames) {
  std::string help = Help("backup");
  // "--disk-size SIZE   size of each disk: 360K, ..., 2.88M, or bytes ..."
  std::string intro = "size of each disk: ";
  size_t from = help.find(intro, help.find("--disk-size SIZE"));
  ASSERT_NE(from, std::string::npos) << help;
  from += intro.size();
  std::string list = help.substr(from, help.find(", or bytes", from) - from);
  Names presets;
  for (size_t at = 0; at <= list.size();) {
    size_t comma = std::min(list.find(", ", at), list.size());
    std::string size = list.substr(at, comma - at);
    presets.insert(size.substr(0, size.find(" (default)")));
    at = comma + 2;
  }
  EXPECT_EQ(Completed({"backup", "--disk-size", ""}), presets);
  EXPECT_EQ(Completed({"restore", "--lang", ""}), (Names{"en", "de"}));
  EXPECT_NE(help.find("--lang en|de:{en,de}"), std::string::npos) << "the languages that help names";
}

TEST(Manual, ManPageIsWellFormed) {
  Outcome groff = apptest::Run({"groff", "-man", "-ww", "-z", KEEPSAKE_SOURCE_DIR "/app/keepsake.1"});
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
}

TEST(Manual, UsageErrorsSayThePrefixAndSpeakTheLanguage) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"backup", "--disks"}, "keepsake: error: --disks: 1 required DIR missing (see keepsake backup --help)"},
      {{"backup", "--lang", "de", "--disks"}, "keepsake: Fehler: --disks: DIR fehlt (siehe keepsake backup --help)"},
      {{"--lang", "de"}, "keepsake: Fehler: ein Befehl fehlt: backup, list, verify, restore oder salvage (siehe keepsake --help)"},
      {{"list", "--lang=de", "--disks", "p", "mehr"}, "keepsake: Fehler: unerwartet: mehr (siehe keepsake list --help)"},
      {{"restore", "--lang", "de", "--overwrite", "--no-overwrite", "--disks", "p"},
       "keepsake: Fehler: --overwrite und --no-overwrite schließen einander aus"},
      {{"verify", "--disks", "p", "--lang", "fr"}, "keepsake: error: --lang: fr not in {en,de}"},
      {{"backup", "--lang", "de", "--disks", "p", "--disk-size", "5M5"}, "keepsake: Fehler: --disk-size: 5M5 ist keine Größe"},
  };
  for (const Case& c : cases) {
    Outcome run = Keepsake(c.args);
    EXPECT_EQ(run.status, 2) << c.said;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
  }
  std::string german = Help("backup", "de");
  EXPECT_NE(german.find("Aufruf: "), std::string::npos) << german;
  EXPECT_NE(german.find("--disks ORDNER"), std::string::npos) << german;
  EXPECT_NE(german.find("jede Datei nennen, während sie gesichert wird"), std::string::npos) << german;
}

}  // namespace
