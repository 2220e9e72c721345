// One row of words per topic of the driver's notes.
#include "app/note_texts.h"

#include "app/messages.h"
#include "app/progress.h"
#include "app/terminal.h"

namespace app {
namespace {

using driver::Topic;

// Turns the driver's notes into sentences and prints them to standard error. Sayer hands out the
// one SayingListener; its Tell passes a note to NoteText, which picks a message by topic and fills
// its gaps from the note's fields, using small helpers for the disk, the DOS error and the
// concern. The note's level plays no part in the wording, just in which of SayError, SayWarning
// and Say prints it. Texts are looked up at each call, so a later SetLanguage affects the next
// note. The listener also answers the driver's questions about disk changes, interruption and
// progress.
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
    // Any answer but q or Q means go on, an empty line included; no answer at all counts as a
    // refusal, so the driver is not left waiting.
    return answer && *answer != "q" && *answer != "Q";
  }

  bool Cancelled() override { return Interrupted(); }
  bool ProgressDue(uint64_t done, uint64_t total) override {
    // The app:: is needed: a bare ProgressDue would find this member and call itself without end.
    // With progress off, the timing function is not consulted.
    return ProgressEnabled() && app::ProgressDue(done, total);
  }
  void Progress(const driver::ProgressFigures& figures) override { ShowProgress(figures); }
  void RunEnded() override { ClearProgress(); }
};

// " (DOS error 32: sharing violation: ...)": the code, and its meaning when it has a common one.
std::string DosErrorText(uint16_t code) {
  // Left unset on purpose: each case below assigns it and the default returns before it is read. A
  // new case must assign it too.
  Msg meaning;
  switch (code) {
    case 2: meaning = Msg::DosFileNotFound; break;
    case 3: meaning = Msg::DosPathNotFound; break;
    case 4: meaning = Msg::DosTooManyOpen; break;
    case 5: meaning = Msg::DosAccessDenied; break;
    case 21: meaning = Msg::DosNotReady; break;
    case 32: meaning = Msg::DosSharingViolation; break;
    default: return Fill(Msg::DosError, {std::to_string(code)});
  }
  return Fill(Msg::DosErrorNamed, {std::to_string(code), Text(meaning)});
}

// What a control's error concerns, in words; "" for nothing.
std::string ConcernText(const driver::Note& note) {
  using driver::Concern;
  std::string disk = std::to_string(note.disk), found = std::to_string(note.found);
  // An empty onDisk stands for "no disk known" (number 0), and the cases below test it to decide
  // whether a comma and the disk follow.
  std::string onDisk = note.disk > 0 ? Fill(Msg::OnDisk, {disk, note.where}) : "";
  switch (note.concern) {
    case Concern::None: return "";
    case Concern::File: return Fill(Msg::ConcernsFile, {note.path}) + (onDisk.empty() ? "" : ", " + onDisk);
    // The bracketed choice is a std::string, which is what lets + join it to the plain C string
    // from Text.
    case Concern::Catalogue: return Text(Msg::TheCatalogue) + (onDisk.empty() ? "" : ", " + onDisk);
    // With disk number 0 this is empty, and the ControlError topic then leaves out the colon as
    // well.
    case Concern::Disk: return onDisk;
    case Concern::OtherSetDisk: return Fill(Msg::OtherSetDisk, {disk, note.where});
    case Concern::CurrentDiskAgain: return Fill(Msg::CurrentDiskAgain, {disk, note.where, found});
    case Concern::NotLastDisk: return Fill(Msg::NotLastDisk, {note.where, found});
    case Concern::DiskAskedFound: return Fill(Msg::DiskAskedFound, {disk, note.where, found});
    case Concern::DiskHeaderDiffers: return Fill(Msg::DiskHeaderDiffers, {disk, note.where});
  }
  return "";
}

// "disk 5 (DIR/disk5.img)", or the image alone when the disk it is is not known.
std::string DiskOrImage(const driver::Note& note) {
  // The image comes from note.path here, while ConcernText takes it from note.where.
  return note.disk > 0 ? Fill(Msg::OnDisk, {std::to_string(note.disk), note.path}) : note.path;
}

// The reason arrives as finished text and fills one gap of a shared sentence, so the three kinds
// of mending differ in that part alone.
std::string Mended(const driver::Note& note, const std::string& what) {
  return Fill(Msg::ImageMended, {DiskOrImage(note), what});
}

}  // namespace

// What count means depends on the reason: a length for PathTooLong, a size shown through Grouped
// for TooBig. The reasons that use neither text nor count ignore them.
std::string SkipText(driver::SkipReason reason, const std::string& text, uint64_t count) {
  using driver::SkipReason;
  switch (reason) {
    case SkipReason::Missing: return Text(Msg::NoSuchPath);
    case SkipReason::BadCharacter: return Text(Msg::BadCharacter);
    case SkipReason::CaseTwin: return Fill(Msg::SameNameCase, {text});
    case SkipReason::PathTooLong: return Fill(Msg::PathTooLong, {std::to_string(count)});
    case SkipReason::TooBig: return Fill(Msg::FileTooBig, {Grouped(count)});
    case SkipReason::Unreadable: return Fill(Msg::NotReadable, {text});
    case SkipReason::Link: return Text(Msg::SymbolicLink);
    case SkipReason::Special: return Text(Msg::NotRegular);
  }
  return "";
}

// The same field means different things under different topics, so the order of arguments in each
// case must match the gaps of its message in both languages.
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
      // The inner Fill makes the error words first, and they go in as one argument. The number
      // stands alone here, without the meaning DosErrorText would add.
      return Fill(Msg::ImageUnreadable, {DiskOrImage(note), Fill(Msg::DosError, {std::to_string(note.dosError)})});
    case Topic::ImageNotWritten: return Fill(Msg::ImageNotWritten, {note.path});
    case Topic::MendedFats: return Mended(note, Text(Msg::MendFatsDiffer));
    case Topic::MendedCut: {
      std::string size = std::to_string(note.count);
      // The size is passed twice because Fill uses up one argument per gap and the message needs
      // it in two places.
      return Mended(note, Fill(Msg::MendCut, {note.text, size, std::to_string(note.other), size}));
    }
    case Topic::MendedLost:
      // A count of 1 has its own message, which takes just the other number; any different count,
      // 0 included, uses the plural one with both.
      return Mended(note, note.count == 1 ? Fill(Msg::MendLostOne, {std::to_string(note.other)})
                                          : Fill(Msg::MendLost, {std::to_string(note.count), std::to_string(note.other)}));
    case Topic::OlderVolumeRemoved: return Fill(Msg::StaleRemoved, {note.path});
    case Topic::CutVolumeRemoved: return Fill(Msg::CutVolumeRemoved, {note.path, std::to_string(note.count)});
    case Topic::OlderDisksLeft: return Fill(Msg::StaleDisks, {note.path, std::to_string(note.disk)});
    case Topic::OlderVolumesBeyond:
      // The message names the disk and its successor: for disk 4 it gets 4 and 5, then the count.
      return Fill(Msg::OlderVolumesBeyond, {note.path, std::to_string(note.disk), std::to_string(note.disk + 1),
                                            std::to_string(note.count)});
    case Topic::CannotFlush: return Fill(Msg::CannotFlush, {note.path, note.text});
    case Topic::NoVolumes: return Fill(Msg::NoVolumes, {note.path});
    case Topic::SeveralSets: return Fill(Msg::SeveralSets, {note.path, note.text});
    case Topic::ScratchFailed: return Fill(Msg::ScratchFailed, {note.path});
    // Here note.text comes before note.path, the reverse of the other topics that pass both.
    case Topic::MixedRoots: return Fill(Msg::MixedBases, {note.text, note.path});
    case Topic::LeadingSlash: return Text(Msg::LeadingSlash);
    case Topic::LeadingDots: return Text(Msg::LeadingDots);
    case Topic::PathSkipped: return Fill(Msg::SkippedPath, {note.path, SkipText(note.skip, note.text, note.count)});
    case Topic::PathRefused: return note.path + ": " + SkipText(note.skip, note.text, note.count);
    case Topic::InDisksFolder: return Fill(Msg::InDisksFolder, {note.path});
    case Topic::TooManyFiles: return Fill(Msg::TooManyFiles, {Grouped(note.count)});
    case Topic::TotalTooBig: return Fill(Msg::TotalTooBig, {Grouped(note.count)});
    case Topic::NothingToBackUp: return Text(Msg::NothingToBackUp);
    case Topic::ControlError: {
      // Built in up to three steps: the control's text, the DOS error, the concern. Text T with
      // error 32, a file and disk 5 gives T, then the bracketed error, then a colon, the file, a
      // comma and the disk.
      std::string line = note.text;
      // Code 0 means no DOS error. No space is added, since the appended text brings its own.
      if (note.dosError != 0) line += DosErrorText(note.dosError);
      std::string concerns = ConcernText(note);
      return concerns.empty() ? line : line + ": " + concerns;
    }
    case Topic::ControlBox: return "[KEEPSAKE] " + note.text;
    case Topic::DiskRefused: {
      std::string disk = std::to_string(note.disk);
      // With image W, disk 3 reads "3 (W)"; without one it is just "3".
      return Fill(Msg::DiskRefused, {note.where.empty() ? disk : disk + " (" + note.where + ")"});
    }
    case Topic::MediumRefused: return Fill(Msg::MediumRefused, {note.where});
    case Topic::OverwriteHint: return Text(Msg::OverwriteHint);
    case Topic::SameIdentifier: return Text(Msg::SameIdentifier);
    case Topic::NoCatalogue: return Text(Msg::NoCatalogue);
    case Topic::Cancelled: return Text(Msg::Cancelled);
  }
  return "";
}

driver::Listener& Sayer() {
  // Created at the first call and kept until the program ends, so callers may hold the reference
  // but must not delete it.
  static SayingListener sayer;
  return sayer;
}

}  // namespace app
