// Error reports and disk prompts, as message boxes and as events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/model.h"
#include "run/events.h"
#include "run/paths.h"
#include "platform/platform.h"
#include "tests/run/core_fixture.h"

namespace keepsake {
namespace {

// Drives error reports and disk prompts through both routes a control can take. With DefaultEvents
// at 1 they appear as message boxes; otherwise they go out as events to handlers registered with
// Control().On. The fixture installs a box handler that records what it is shown and replies with
// answer_, so a test sets the record fields and answer_, makes the call, then reads boxes_. The
// event table is checked at the end on its own, without a control.
struct Box {
  std::string text;
  std::string caption;
  uint16_t type;
};

class EventsTest : public CoreTest {
 protected:
  EventsTest() {
    // The handler reads answer_ when a box appears, not when it is installed, so a test can change
    // the reply between two calls.
    machine_.SetMessageBoxHandler(
        [this](const std::string& text, const std::string& caption, uint16_t type) {
          boxes_.push_back({text, caption, type});
          return answer_;
        });
  }
  // The text that ReportError shows in a message box.
  std::string BoxText(uint16_t message) {
    // The box route is switched on for this one call only. A test that uses BoxText is back on the
    // event route afterwards, whatever DefaultEvents held before.
    Record()->DefaultEvents = 1;
    ReportError(Handle(), 0, message);
    Record()->DefaultEvents = 0;
    // Boxes pile up over the whole test, so the newest one is at the back.
    return boxes_.empty() ? "" : boxes_.back().text;
  }

  std::vector<Box> boxes_;
  int16_t answer_ = platform::kIdOk;
};

TEST_F(EventsTest, TextsInEnglishAndGermanWithTheirPlaceholders) {
  EXPECT_EQ(BoxText(kErrorCloseBackupFile), "Can't close backup file");
  Record()->WrongDiskNumber = 3;
  EXPECT_EQ(BoxText(kErrorWrongDiskNumber), "Wrong disk number. This is disk 3");
  Record()->Language = 1;
  EXPECT_EQ(BoxText(kErrorCloseBackupFile), "Backupdatei kann nicht geschlossen werden");
  EXPECT_EQ(BoxText(kErrorWrongDiskNumber), "Falsche Disketten-Nummer. Dies ist Diskette 3");
  Record()->WrongDiskNumber = -1;  // shown as an unsigned number
  EXPECT_EQ(BoxText(kErrorWrongDiskNumber), "Falsche Disketten-Nummer. Dies ist Diskette 65535");
  // The file-exists question takes its path from the control's file properties, not from an
  // argument of ReportError.
  SetFileProperties(Handle(), "C:\\BRIEF.DOC");
  EXPECT_EQ(BoxText(kErrorFileExists), "C:\\BRIEF.DOC existiert schon. Soll sie überschrieben werden ?");
  // The path goes in as it is: its own % signs are never taken for placeholders.
  SetFileProperties(Handle(), "C:\\100%S%N%u.DOC");
  EXPECT_EQ(BoxText(kErrorFileExists),
            "C:\\100%S%N%u.DOC existiert schon. Soll sie überschrieben werden ?");
  // No other text gets its placeholder filled.
  EXPECT_EQ(BoxText(kErrorChecksumError), "Prüfsummen-Fehler aufgetreten");
  EXPECT_EQ(boxes_.back().caption, "KEEPSAKE");
}

TEST_F(EventsTest, ALanguageWithoutTextsGivesTheFallback) {
  Record()->WrongDiskNumber = 3;
  // 8192 guards against wrap-around. The German texts lie 1000 ids above the English ones, and
  // 8192 * 1000 = 8,192,000 is exactly 125 * 65536, so an id computed in 16 bits would come back
  // to the English text.
  for (int16_t language : {2, -1, 8192}) {
    Record()->Language = language;
    EXPECT_EQ(BoxText(kErrorWrongDiskNumber), kResourceLoadError) << language;
    EXPECT_EQ(BoxText(kErrorOpenFile), kResourceLoadError) << language;
  }
}

TEST_F(EventsTest, MessageBoxShowsTheBoxTypeAndGivesItsAnswer) {
  // Set directly rather than through BoxText, because the return value of ReportError is what
  // matters here.
  Record()->DefaultEvents = 1;
  answer_ = platform::kIdYes;
  EXPECT_EQ(ReportError(Handle(), 5, kErrorDiskOfOtherBackup),
            platform::kIdYes);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type, platform::kMbYesNoCancel);
  EXPECT_EQ(boxes_[0].text, "Backup disk is from other backup. Overwrite it ?");
}

// On the event route the choice starts out as the message's box type and is returned if nobody
// changes it: 4 for yes/no, 3 for yes/no/cancel, 0 for a plain OK.
TEST_F(EventsTest, WithoutAHandlerTheBoxTypeComesBack) {
  EXPECT_EQ(ReportError(Handle(), 0, kErrorBackupFileExists), 4);
  EXPECT_EQ(ReportError(Handle(), 0, kErrorFileExists), 3);
  EXPECT_EQ(ReportError(Handle(), 5, kErrorReadFile), 0);
  EXPECT_TRUE(boxes_.empty());
  // The message string made for the event is freed even when no handler takes it.
  EXPECT_EQ(LiveCountedStrings(), 0u);
  EXPECT_TRUE(faults_.empty());
}

TEST_F(EventsTest, ErrorQueryGetsCopiesAndItsChoiceIsTheAnswer) {
  SetFileProperties(Handle(), "C:\\BRIEF.DOC");
  std::vector<std::string> seen;
  // The handler notes the incoming values first and only then overwrites all four parameters. Of
  // these, MsgBoxChoice is the one that reaches the caller, as ReportError's result.
  Control().On("ErrorQuery", [&](host::EventArgs& e) {
    seen.push_back(std::to_string(e.Integer("ErrIndex")) + "|" + e.String("ErrMsg") + "|" +
                   std::to_string(e.Integer("DosError")) + "|" +
                   std::to_string(e.Integer("MsgBoxChoice")));
    e.SetInteger("ErrIndex", 99);
    e.SetInteger("DosError", 99);
    e.SetString("ErrMsg", "replaced by the handler");
    e.SetInteger("MsgBoxChoice", platform::kIdYes);
  });
  EXPECT_EQ(ReportError(Handle(), 0, kErrorFileExists),
            platform::kIdYes);
  EXPECT_EQ(ReportError(Handle(), 32, kErrorDiskOfOtherBackup),
            platform::kIdYes);
  ASSERT_EQ(seen.size(), 2u);
  // Index, message, DOS error and the preset choice, which is the box type 3 (yes/no/cancel).
  EXPECT_EQ(seen[0], "24|C:\\BRIEF.DOC already exists. Should it be overwritten ?|0|3");
  EXPECT_EQ(seen[1], "14|Backup disk is from other backup. Overwrite it ?|32|3");
  EXPECT_EQ(LiveStrings(), 5u);  // the five path properties
  EXPECT_EQ(LiveCountedStrings(), 0u);  // ErrMsg, as the handler left it, was freed
  EXPECT_TRUE(faults_.empty());
}

// The whole box text is limited to 199 bytes. The English question takes 43 of them, which leaves
// 156 for the path, or 153 bytes of it once "..." stands in the gap. The start of the path and its
// file name must survive.
TEST_F(EventsTest, ALongFilePathIsCutInItsMiddle) {
  const std::string name = "\\FINAL-NAME.TXT";
  // Even the 179-byte path of the third case exceeds the 156 bytes left. In the last case the
  // single "D" shifts the two-byte characters by one byte against the end of the path, so the cut
  // meets them at another offset.
  const struct {
    std::string path;
    int16_t language;
  } cases[] = {
      {"C:\\" + std::string(240, 'D') + name, 0},
      {"C:\\" + std::string(240, 'D') + name, 1},
      {"C:\\" + std::string(100, 'D') + "\\" + std::string(60, 'x') + name, 0},
      // A cut never splits a character: each "ä" is two bytes.
      {"C:\\" + [] { std::string s; for (int i = 0; i < 90; ++i) s += "ä"; return s; }() + name, 0},
      {"C:\\" + [] { std::string s; for (int i = 0; i < 90; ++i) s += "ä"; return s; }() + "D" + name, 1},
  };
  for (const auto& c : cases) {
    Record()->Language = c.language;
    SetFileProperties(Handle(), c.path.c_str());
    const std::string question = c.language == 0
                                     ? " already exists. Should it be overwritten ?"
                                     : " existiert schon. Soll sie überschrieben werden ?";
    const std::string text = BoxText(kErrorFileExists);
    EXPECT_LE(text.size(), 199u);
    // Keeping characters whole may cost one byte on each side of the gap, hence 199 - 2.
    EXPECT_GE(text.size(), 197u);
    const size_t cut = text.find("...");
    ASSERT_NE(cut, std::string::npos) << c.path;
    EXPECT_EQ(text.substr(0, cut), c.path.substr(0, cut));
    const std::string tail = name + question;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // What stands between the dots and the question must be an unbroken ending of the path.
    const std::string kept = text.substr(cut + 3, text.size() - cut - 3 - question.size());
    EXPECT_EQ(c.path.substr(c.path.size() - kept.size()), kept);
    // Every byte that starts a character is followed by its continuation bytes.
    for (size_t i = 0; i < text.size(); ++i) {
      // 0xC3 is the UTF-8 lead byte of both "ä" and "ü". The check steps over the continuation
      // byte that follows, so any continuation byte met in the other branch is a stray half of a
      // cut character.
      if (static_cast<unsigned char>(text[i]) == 0xC3) {
        ASSERT_LT(i + 1, text.size());
        EXPECT_EQ(static_cast<unsigned char>(text[++i]) & 0xC0, 0x80);
      } else {
        EXPECT_NE(static_cast<unsigned char>(text[i]) & 0xC0, 0x80) << i;
      }
    }
  }
  // A path that just fits is shown whole.
  Record()->Language = 0;
  // 3 + 153 = 156 bytes of path and 43 of question make exactly 199.
  const std::string fits = "C:\\" + std::string(199 - 43 - 3, 'F');
  SetFileProperties(Handle(), fits.c_str());
  EXPECT_EQ(BoxText(kErrorFileExists), fits + " already exists. Should it be overwritten ?");
}

// The result says whether to go on: 1 after OK, 0 after Cancel.
TEST_F(EventsTest, DiskPromptsAsMessageBoxes) {
  Record()->DefaultEvents = 1;
  Record()->DiskNumber = 2;
  answer_ = platform::kIdOk;
  EXPECT_EQ(PromptForDisk(Handle(), kPromptNextDisk), 1);
  answer_ = platform::kIdCancel;
  EXPECT_EQ(PromptForDisk(Handle(), kPromptNextDisk), 0);
  Record()->Language = 1;
  EXPECT_EQ(PromptForDisk(Handle(), kPromptLastDisk), 0);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].text, "Please insert disk 2");
  EXPECT_EQ(boxes_[0].type, platform::kMbOkCancel);
  EXPECT_EQ(boxes_[0].caption, "KEEPSAKE");
  EXPECT_EQ(boxes_[2].text, "Bitte letzte Diskette des Backup-Satzes einlegen");
  // Without a text for the language the box still appears, with the fallback text, and its answer
  // still counts.
  Record()->Language = 2;
  answer_ = platform::kIdOk;
  EXPECT_EQ(PromptForDisk(Handle(), kPromptNextDisk), 1);
  EXPECT_EQ(boxes_.back().text, kResourceLoadError);
}

TEST_F(EventsTest, DiskPromptsAsEvents) {
  // With no handler Cancel stays zero, which means go on.
  EXPECT_EQ(PromptForDisk(Handle(), kPromptNextDisk), 1);  // no handler
  EXPECT_EQ(PromptForDisk(Handle(), kPromptLastDisk), 1);

  Record()->DiskNumber = 4;
  // Captured by reference, so each event hands out the value set just before the prompt.
  int16_t cancel = 0;
  std::vector<int16_t> asked;
  Control().On("GetNextDisk", [&](host::EventArgs& e) {
    asked.push_back(e.Integer("DiskNumber"));
    // This 9 must stay in the event's own copy: the record still holds 4 afterwards, and the next
    // prompt asks for disk 4 again.
    e.SetInteger("DiskNumber", 9);
    e.SetInteger("Cancel", cancel);
  });
  Control().On("GetLastDisk", [&](host::EventArgs& e) { e.SetInteger("Cancel", cancel); });
  EXPECT_EQ(PromptForDisk(Handle(), kPromptNextDisk), 1);
  EXPECT_EQ(Copy(Record()->DiskNumber), 4);
  cancel = -1;
  EXPECT_EQ(PromptForDisk(Handle(), kPromptNextDisk), 0);
  EXPECT_EQ(PromptForDisk(Handle(), kPromptLastDisk), 0);
  cancel = 0;
  EXPECT_EQ(PromptForDisk(Handle(), kPromptLastDisk), 1);
  EXPECT_EQ(asked, (std::vector<int16_t>{4, 4}));
  EXPECT_TRUE(boxes_.empty());
}

// Each event's counts and type codes agree with its parameter text, which the host uses to
// name the parameters for the application.
TEST(EventTable, CountsAndTypesAgreeWithTheParameterText) {
  for (uint16_t i = 0; i < kEventCount; ++i) {
    const host::EventInfo& event = kEvents[i];
    // The list holds pointers into kEvents in the same order and ends with a null pointer.
    EXPECT_EQ(kEventList[i], &event);
    EXPECT_EQ(event.parameterWords, 2 * event.parameterCount) << event.name;
    // Items are taken off the front of the text, one for each parameter. If the text has too few,
    // an empty item fails the type check; if it has too many, the rest is left over and fails the
    // comparison with "" after the loop.
    std::string text = event.parameterText;
    for (uint16_t p = 0; p < event.parameterCount; ++p) {
      const size_t comma = text.find(", ");
      const std::string item = text.substr(0, comma);
      // A type code other than integer or double has to be declared as a string.
      const char* type = event.parameterTypes[p] == host::kParamInteger  ? " as Integer"
                         : event.parameterTypes[p] == host::kParamDouble ? " as Double"
                                                                         : " as String";
      EXPECT_NE(item.find(type), std::string::npos) << event.name << " " << item;
      text = comma == std::string::npos ? "" : text.substr(comma + 2);
    }
    EXPECT_EQ(text, "") << event.name;
  }
  EXPECT_EQ(kEventList[kEventCount], nullptr);
  // Samples that the index constants point at the entries of the same name.
  EXPECT_STREQ(kEvents[kEventGetNextDisk].name, "GetNextDisk");
  EXPECT_STREQ(kEvents[kEventEditRestoreList].name, "EditRestoreList");
}

}  // namespace
}  // namespace keepsake
