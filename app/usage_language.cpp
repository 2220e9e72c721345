// German words for CLI11's help, and its error messages matched by their English form.
#include "app/usage_language.h"

#include <regex>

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

// CLI11's error texts as it forms them, and the German for each ("$1" its parts).
const struct {
  const char* pattern;
  const char* german;
} kErrors[] = {
    {"(.+): [0-9]+ required (.+) missing", "$1: $2 fehlt"},
    {"(.+): (.*) not in \\{(.*)\\}", "$1: $2 ist keiner von $3"},
    {"(.+) excludes (.+)", "$1 und $2 schließen einander aus"},
    {"(.+) requires (.+)", "$1 braucht $2"},
    {"The following arguments? (?:was|were) not expected: (.*)", "unerwartet: $1"},
    {"A subcommand is required", "ein Befehl fehlt: backup, list, verify oder restore"},
    {"(.+) is required", "$1 fehlt"},
    {"Could not convert: (.+) = (.+)", "$1: $2 ist kein gültiger Wert"},
    {"(.+): too many inputs for a flag", "$1 ist ein Schalter und nimmt keinen Wert"},
};

}  // namespace

Language LanguageOfArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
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
  cli.set_help_flag("-h,--help", Text(Msg::HelpHelp));
}

void LabelCommands(CLI::App& cli) {
  if (!German()) return;
  for (CLI::App* command : cli.get_subcommands({})) {
    command->group("Befehle");
    command->get_help_ptr()->group("Optionen");  // made before the defaults were taken over
  }
}

std::string UsageErrorText(const CLI::ParseError& error) {
  std::string text = error.what();
  if (!German()) return text;
  for (const auto& known : kErrors) {
    std::regex pattern(known.pattern);
    if (std::regex_match(text, pattern)) return std::regex_replace(text, pattern, known.german);
  }
  return text;
}

}  // namespace app
