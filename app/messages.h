// messages.h: the program's own texts, in English and German. The control's texts (errors,
// questions, disk prompts) come from the control itself; these are the words around them.
//
// Text(id) gives the text in the chosen language; Fill replaces each "{}" in turn with the
// next argument. Say writes a filled text and a newline to standard error, clearing the
// progress line first.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "app/message_rows.h"
#include "app/options.h"

namespace app {

enum class Msg {
#define APP_MESSAGE_ID(id, english, german) id,
  APP_MESSAGES(APP_MESSAGE_ID)
#undef APP_MESSAGE_ID
};

const char* Text(Msg id);
void SetLanguage(Language language);
Language CurrentLanguage();

std::string Fill(const char* text, std::initializer_list<std::string> args = {});
std::string Fill(Msg id, std::initializer_list<std::string> args = {});

// "{path}: no such folder", or "{path}: not a folder" when something else has that name.
std::string NoFolderText(const std::string& path);

// "error: " + text, "warning: " + text, or text alone, to standard error.
void SayError(const std::string& text);
void SayWarning(const std::string& text);
void Say(const std::string& text);

// Every text given to SayError so far, for a summary that lists them.
const std::vector<std::string>& ErrorsSaid();

}  // namespace app
