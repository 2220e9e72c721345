// usage_language.h: the command line in the language of --lang, as far as CLI11 lets it.
//
// The language is taken from the arguments before they are parsed (--lang de or
// --lang=de, anywhere), so that the help and the usage errors of that very parse can
// speak it. In German the help's own words (Usage, OPTIONS, the group titles, the value
// names) are German, and a usage error of a form that CLI11 is known to give is said in
// German; any other stays CLI11's English text.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "app/options.h"

namespace app {

Language LanguageOfArguments(int argc, char** argv);

// Sets cli's labels and option group for the current language; call before anything is
// added to it, so that its commands and options take them over.
void LabelHelp(CLI::App& cli);

// After the commands are added: their group title in the help.
void LabelCommands(CLI::App& cli);

// The text of a usage error, in the current language.
std::string UsageErrorText(const CLI::ParseError& error);

}  // namespace app
