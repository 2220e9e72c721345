// One row of words per topic of the driver's notes.
#include "app/note_texts.h"

#include "app/messages.h"
#include "app/terminal.h"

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

  bool AwaitMedium(const std::string& prompt) override {
    Say(prompt);
    std::optional<std::string> answer = Ask("keepsake: " + std::string(Text(Msg::PromptHint)));
    return answer && *answer != "q" && *answer != "Q";
  }
};

// "disk 5 (DIR/disk5.img)", or the image alone when the disk it is is not known.
std::string DiskOrImage(const driver::Note& note) {
  return note.disk > 0 ? Fill(Msg::OnDisk, {std::to_string(note.disk), note.path}) : note.path;
}

std::string Mended(const driver::Note& note, const std::string& what) {
  return Fill(Msg::ImageMended, {DiskOrImage(note), what});
}

}  // namespace

std::string NoteText(const driver::Note& note) {
  switch (note.topic) {
    case Topic::CannotLock: return Fill(Msg::CannotLock, {note.path, note.text});
    case Topic::PileInUse: return Fill(Msg::PileInUse, {note.path});
    case Topic::PileInUseBy: return Fill(Msg::PileInUseBy, {note.path, note.text});
    case Topic::NoFolder: return NoFolderText(note.path);
    case Topic::DiskMissing: return Fill(Msg::DiskMissing, {std::to_string(note.disk), note.path});
    case Topic::DiskInNoReadableImage:
      return Fill(Msg::DiskInNoReadableImage, {std::to_string(note.disk), note.path});
    case Topic::ImageUnreadable:
      return Fill(Msg::ImageUnreadable, {DiskOrImage(note), Fill(Msg::DosError, {std::to_string(note.dosError)})});
    case Topic::ImageNotWritten: return Fill(Msg::ImageNotWritten, {note.path});
    case Topic::MendedFats: return Mended(note, Text(Msg::MendFatsDiffer));
    case Topic::MendedCut: {
      std::string size = std::to_string(note.count);
      return Mended(note, Fill(Msg::MendCut, {note.text, size, std::to_string(note.other), size}));
    }
    case Topic::MendedLost:
      return Mended(note, note.count == 1 ? Fill(Msg::MendLostOne, {std::to_string(note.other)})
                                          : Fill(Msg::MendLost, {std::to_string(note.count), std::to_string(note.other)}));
    case Topic::OlderVolumeRemoved: return Fill(Msg::StaleRemoved, {note.path});
    case Topic::CutVolumeRemoved: return Fill(Msg::CutVolumeRemoved, {note.path, std::to_string(note.count)});
    case Topic::OlderDisksLeft: return Fill(Msg::StaleDisks, {note.path, std::to_string(note.disk)});
    case Topic::CannotFlush: return Fill(Msg::CannotFlush, {note.path, note.text});
    case Topic::NoVolumes: return Fill(Msg::NoVolumes, {note.path});
    case Topic::SeveralSets: return Fill(Msg::SeveralSets, {note.path, note.text});
    case Topic::ScratchFailed: return Fill(Msg::ScratchFailed, {note.path});
  }
  return "";
}

driver::Listener& Sayer() {
  static SayingListener sayer;
  return sayer;
}

}  // namespace app
