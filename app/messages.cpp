// The program's own texts, in the language chosen, and how they are said.
#include "app/messages.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/progress.h"
#include "app/text_escape.h"

namespace app {
namespace {

// Looks up messages by id in a two-language table and writes them to stderr. Text picks the
// wording for the current language, Fill puts arguments into it, and Say prints the result; errors
// are also kept in a list for later reading.
struct Texts {
  const char* english;
  const char* german;
};

const Texts kTexts[] = {
#define APP_MESSAGE_TEXTS(id, english, german) {english, german},
    APP_MESSAGES(APP_MESSAGE_TEXTS)
#undef APP_MESSAGE_TEXTS
};

Language language = Language::English;
std::vector<std::string> errorsSaid;

}  // namespace

void SetLanguage(Language chosen) { language = chosen; }
Language CurrentLanguage() { return language; }

const char* Text(Msg id) {
  // The id is used unchecked as an index, so Msg values must follow the order of APP_MESSAGES.
  const Texts& texts = kTexts[static_cast<size_t>(id)];
  return language == Language::German ? texts.german : texts.english;
}

std::string Fill(const char* text, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = text; *p != '\0'; ++p) {
    // Arguments go in from left to right and are not searched for further markers. With one
    // argument "x", "{} and {}" becomes "x and {}"; surplus arguments are dropped.
    if (p[0] == '{' && p[1] == '}' && next != args.end()) {
      out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Fill(Msg id, std::initializer_list<std::string> args) { return Fill(Text(id), args); }

std::string NoFolderText(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as existing and gives
  // NotAFolder.
  bool other = std::filesystem::exists(std::filesystem::symlink_status(path, error));
  return Fill(other ? Msg::NotAFolder : Msg::NoFolder, {path});
}

void Say(const std::string& text) {
  ClearProgress();
  std::fprintf(stderr, "keepsake: %s\n", Printable(text).c_str());
  std::fflush(stderr);
}

void SayError(const std::string& text) {
  // Stored without the prefix and before Printable is applied.
  errorsSaid.push_back(text);
  Say(Text(Msg::ErrorPrefix) + text);
}

const std::vector<std::string>& ErrorsSaid() { return errorsSaid; }
void SayWarning(const std::string& text) { Say(Text(Msg::WarningPrefix) + text); }

}  // namespace app
