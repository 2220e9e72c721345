// German words for CLI11's help, and its error messages matched by their English form.
#include "app/usage_language.h"

#include <vector>

#include "app/messages.h"

namespace app {
namespace {

bool German() { return CurrentLanguage() == Language::German; }

const struct {
  const char* english;
  const char* german;
} kLabels[] = {
    {"Usage", "Aufruf"},    {"OPTIONS", "OPTIONEN"}, {"SUBCOMMAND", "BEFEHL"},
    {"Positionals", "Argumente"}, {"Excludes", "schließt aus"}, {"REQUIRED", "NÖTIG"},
    {"DIR", "ORDNER"},      {"LETTER=FOLDER", "BUCHSTABE=ORDNER"}, {"SIZE", "GRÖSSE"},
    {"PATTERN", "MUSTER"},  {"FILE", "DATEI"},       {"PATH", "PFAD"},
};

// CLI11's error texts as it forms them ("{}" one part of the text, the last literal
// ending it), and the German for each ("{N}" part N).
const struct {
  // Tried from the top, and the first match wins: "A subcommand is required" must stand before "{}
  // is required", which matches it too.
  const char* form;
  const char* german;
} kErrors[] = {
    {"{}: {} required {} missing", "{0}: {2} fehlt"},
    {"{}: {} not in {{}}", "{0}: {1} ist keiner von {2}"},
    {"{} excludes {}", "{0} und {1} schließen einander aus"},
    {"{} requires {}", "{0} braucht {1}"},
    {"The following argument was not expected: {}", "unerwartet: {0}"},
    {"The following arguments were not expected: {}", "unerwartet: {0}"},
    {"A subcommand is required", "ein Befehl fehlt: backup, list, verify, restore oder salvage"},
    {"{} is required", "{0} fehlt"},
    {"Could not convert: {} = {}", "{0}: {1} ist kein gültiger Wert"},
    {"{}: too many inputs for a flag", "{0} ist ein Schalter und nimmt keinen Wert"},
};

// The parts of text when it has form; false when it has not. A part is never empty.
bool Parts(const std::string& text, const std::string& form, std::vector<std::string>& parts) {
  // at walks text and from walks form. With "--size excludes --all" and "{} excludes {}", the
  // first part ends at 6, where " excludes " begins; the second starts at 16 and runs to the end
  // at 21.
  size_t at = 0;
  size_t from = 0;
  for (size_t hole; (hole = form.find("{}", from)) != std::string::npos; from = hole + 2) {
    std::string literal = form.substr(from, hole - from);
    if (text.compare(at, literal.size(), literal) != 0) return false;
    at += literal.size();
    size_t next = form.find("{}", hole + 2);
    std::string after = form.substr(hole + 2, next == std::string::npos ? std::string::npos : next - hole - 2);
    // The last part runs up to the closing literal at the end of text; an earlier one stops where
    // the next literal is first found, at least one character on. A text shorter than the closing
    // literal gives 0, which the next line rejects.
    size_t end = next == std::string::npos ? (text.size() >= after.size() ? text.size() - after.size() : 0)
                                           : text.find(after, at + 1);
    if (end == std::string::npos || end <= at) return false;
    parts.push_back(text.substr(at, end - at));
    at = end;
  }
  // For a form without holes at and from are still 0, so the whole text must be equal to it.
  return text.compare(at, std::string::npos, form.substr(from)) == 0;
}

}  // namespace

Language LanguageOfArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // What follows "--" is positional, so a --lang there is not the option.
    if (argument == "--") break;
    if ((argument == "--lang" && i + 1 < argc && std::string(argv[i + 1]) == "de") || argument == "--lang=de")
      return Language::German;
  }
  return Language::English;
}

void LabelHelp(CLI::App& cli) {
  if (German()) {
    for (const auto& label : kLabels) cli.get_formatter()->label(label.english, label.german);
    cli.option_defaults()->group("Optionen");
  }
  // Set after the defaults, so that the help option too takes the group given above.
  cli.set_help_flag("-h,--help", Text(Msg::HelpHelp));
}

void LabelCommands(CLI::App& cli) {
  if (!German()) return;
  // An empty filter gives every command; called without one, CLI11 gives only those parsed.
  for (CLI::App* command : cli.get_subcommands({})) {
    command->group("Befehle");
    command->get_help_ptr()->group("Optionen");  // made before the defaults were taken over
  }
}

std::string UsageErrorText(const CLI::ParseError& error) {
  std::string text = error.what();
  if (!German()) return text;
  for (const auto& known : kErrors) {
    // New for each form, since a failed match can leave parts behind.
    std::vector<std::string> parts;
    if (!Parts(text, known.form, parts)) continue;
    std::string german = known.german;
    for (size_t i = 0; i < parts.size(); ++i) {
      std::string hole = "{" + std::to_string(i) + "}";
      // A part the German has no place for is dropped, as part 1 of the first form is.
      if (size_t at = german.find(hole); at != std::string::npos) german.replace(at, hole.size(), parts[i]);
    }
    return german;
  }
  return text;
}

}  // namespace app
