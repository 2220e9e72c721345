// note_texts.h: the driver's notes (driver/notes.h) in the program's words, in the chosen
// language, and the listener that says them on standard error as messages.h says its own.
#pragma once

#include <string>

#include "driver/notes.h"

namespace app {

std::string NoteText(const driver::Note& note);

// Says each note it is told: an error as SayError, a warning as SayWarning, news as Say.
driver::Listener& Sayer();

}  // namespace app
