// One row of words per topic of the driver's notes.
#include "app/note_texts.h"

#include "app/messages.h"

namespace app {
namespace {

using driver::Topic;

class SayingListener : public driver::Listener {
 public:
  void Tell(driver::Level level, const driver::Note& note) override {
    std::string text = NoteText(note);
    switch (level) {
      case driver::Level::Error: return SayError(text);
      case driver::Level::Warning: return SayWarning(text);
      case driver::Level::Info: return Say(text);
    }
  }
};

}  // namespace

std::string NoteText(const driver::Note& note) {
  switch (note.topic) {
    case Topic::CannotLock: return Fill(Msg::CannotLock, {note.path, note.text});
    case Topic::PileInUse: return Fill(Msg::PileInUse, {note.path});
    case Topic::PileInUseBy: return Fill(Msg::PileInUseBy, {note.path, note.text});
  }
  return "";
}

driver::Listener& Sayer() {
  static SayingListener sayer;
  return sayer;
}

}  // namespace app
