// note_texts.h: the driver's notes (driver/notes.h) in the program's words, in the chosen
// language, and the listener that says them on standard error as messages.h says its own.
#pragma once

#include <cstdint>
#include <string>

#include "driver/notes.h"

namespace app {

std::string NoteText(const driver::Note& note);

// Why a path was skipped (a PathSkipped note's reason, text and count), in words.
std::string SkipText(driver::SkipReason reason, const std::string& text, uint64_t count);

// Says each note it is told: an error as SayError, a warning as SayWarning, news as Say.
driver::Listener& Sayer();

}  // namespace app
