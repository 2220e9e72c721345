// keepsake list: the catalogue read from the last disk (Action 4), as a table or as JSON.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/messages.h"
#include "app/note_texts.h"
#include "app/session_settings.h"
#include "app/progress.h"
#include "driver/session.h"
#include "app/set_check.h"
#include "app/summary.h"
#include "app/text_escape.h"
#include "app/terminal.h"
#include "driver/disks.h"
#include "keepsake.h"

namespace app {
namespace {

// Prints the catalogue of one set as a table or as JSON. ListCommand has the name settled by
// FindSet and the disks examined by CheckSet, then runs a session that reads the catalogue into
// the control, and copies the control's indexed properties into Entry rows for one of the two
// printers. EarlierDisksBelong comes after the printing because it runs further actions on the
// same session. A list printed in full can therefore still end with status 1.
struct Entry {
  std::string path, date, time;
  uint32_t size = 0, compressed = 0;
  int attributes = 0, disk = 0;
};

// The control's date text ("MM/DD/YYYY", or "DD.MM.YYYY" in German) as "YYYY-MM-DD".
std::string IsoDate(const std::string& text) {
  // A text of any other length, the empty one included, is passed through unchanged, which also
  // keeps substr within bounds. The mark at index 2 tells the two orders apart; the year starts at
  // index 6 in both.
  if (text.size() != 10) return text;
  bool german = text[2] == '.';
  std::string day = german ? text.substr(0, 2) : text.substr(3, 2);
  std::string month = german ? text.substr(3, 2) : text.substr(0, 2);
  return text.substr(6, 4) + "-" + month + "-" + day;
}

// Bits other than these four are ignored: 0x21 gives "RA", 0x10 alone gives "-". Four letters at
// most fit the table's column.
std::string Attributes(int bits) {
  std::string letters;
  if (bits & 0x01) letters += 'R';
  if (bits & 0x02) letters += 'H';
  if (bits & 0x04) letters += 'S';
  if (bits & 0x20) letters += 'A';
  return letters.empty() ? "-" : letters;
}

// text padded with spaces to width characters (not bytes), on the left when right is set.
std::string Pad(const std::string& text, size_t width, bool right) {
  size_t characters = 0;
  // Counts the bytes that do not continue a UTF-8 character: "Größe" has 7 bytes but 5 characters,
  // so a width of 8 adds 3 spaces. Text wider than the column is not cut.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  std::string spaces(width > characters ? width - characters : 0, ' ');
  return right ? spaces + text : text + spaces;
}

// Splits the translated heading at its commas. PrintTable reads c[0] to c[6] unchecked, so the
// text in each language must hold at least seven names.
std::vector<std::string> Columns() {
  std::vector<std::string> columns;
  std::string text = Text(Msg::ListColumns);
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    columns.push_back(text.substr(start, comma - start));
  columns.push_back(text.substr(start));
  return columns;
}

void PrintTable(const std::string& name, host::Control& control, const driver::Session& session,
                const std::vector<Entry>& entries) {
  std::printf("%s\n", Fill(Msg::ListHeader,
                           {Printable(name), control.GetString("BackupDate"), control.GetString("BackupTime"),
                            Grouped(control.GetNumber("FileNums")),
                            Grouped(driver::Unsigned(control, "BackupSize")),
                            std::to_string(session.highestDisk)})
                          .c_str());
  if (!session.userData.empty())
    std::printf("%s\n", Fill(Msg::ListUser, {Printable(session.userData)}).c_str());
  std::vector<std::string> c = Columns();
  // The widths here must match those in the row format below. Headings go through Pad because
  // printf counts bytes, which would shift translated names with accents. The path comes last, as
  // its length is open.
  std::printf("%s  %s  %s  %s  %s  %s  %s\n", Pad(c[0], 13, true).c_str(),
              Pad(c[1], 10, false).c_str(), Pad(c[2], 8, false).c_str(), Pad(c[3], 4, false).c_str(),
              Pad(c[4], 13, true).c_str(), Pad(c[5], 4, true).c_str(), c[6].c_str());
  for (const Entry& e : entries)
    std::printf("%13s  %-10s  %-8s  %-4s  %13s  %4d  %s\n", Grouped(e.size).c_str(),
                e.date.c_str(), e.time.c_str(), Attributes(e.attributes).c_str(),
                Grouped(e.compressed).c_str(), e.disk, Printable(e.path).c_str());
}

// Unlike the table, it gives numbers without grouping and dates as IsoDate forms them, and writes
// userData even when it is empty.
void PrintJsonString(const std::string& name, host::Control& control, const driver::Session& session,
               const std::vector<Entry>& entries) {
  std::printf("{\n  \"name\": %s,\n  \"backupDate\": %s,\n  \"backupTime\": %s,\n",
              JsonString(name).c_str(), JsonString(IsoDate(control.GetString("BackupDate"))).c_str(),
              JsonString(control.GetString("BackupTime")).c_str());
  std::printf("  \"fileCount\": %d,\n  \"totalSize\": %u,\n  \"disks\": %d,\n  \"userData\": %s,\n",
              static_cast<int>(control.GetNumber("FileNums")), driver::Unsigned(control, "BackupSize"),
              session.highestDisk, JsonString(session.userData).c_str());
  std::printf("  \"files\": [");
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // The comma goes before each item except the first, so none trails after the last; an empty
    // list closes as "[]".
    std::printf("%s\n    {\"path\": %s, \"size\": %u, \"date\": %s, \"time\": %s, "
                "\"attributes\": %d, \"compressedSize\": %u, \"disk\": %d}",
                i == 0 ? "" : ",", JsonString(e.path).c_str(), e.size, JsonString(IsoDate(e.date)).c_str(),
                JsonString(e.time).c_str(), e.attributes, e.compressed, e.disk);
  }
  std::printf("%s]\n}\n", entries.empty() ? "" : "\n  ");
}

// The catalogue comes from the last disk alone; every earlier disk on which a file begins
// must hold a volume of the same set. For each, Action 3 goes to that file's record, where
// the control checks the volume (another set is its error 15), and is cancelled there.
bool EarlierDisksBelong(driver::Session& session, host::Control& control, const std::vector<Entry>& entries) {
  std::map<int, size_t> fileOfDisk;  // the last file beginning on each disk before the last
  // A later file replaces an earlier one on the same disk. With files beginning on disks 1, 1, 2
  // and 3 of 3, the map holds 1 to index 1 and 2 to index 2.
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].disk > 0 && entries[i].disk < session.highestDisk) fileOfDisk[entries[i].disk] = i;
  size_t chosen = 0;
  bool reached = false;
  // Both handlers are set once and serve each run, because they refer to chosen and reached, which
  // the loop below changes. They must not fire after this function returns.
  control.On("EditRestoreList", [&](host::EventArgs&) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (i != chosen) control.Set("FileListRestore", static_cast<int32_t>(i), false);
  });
  control.On("GetDestination", [&](host::EventArgs& e) {
    reached = true;
    e.SetInteger("Cancel", -1);
  });
  for (const auto& [disk, file] : fileOfDisk) {
    chosen = file;
    reached = false;
    // The result is not looked at, since a good run is cancelled as well; only reached tells that
    // the control got to the file.
    session.Run(keepsake::kActionRestoreSelected);
    if (!reached) return false;
  }
  return true;
}

}  // namespace

// Only a pile is tested for its folder here. name goes in holding the option's value, which may be
// empty, and FindSetName works on it in place.
bool FindSet(const Options& options, std::string& name) {
  if (!options.disks.pile.empty() && !std::filesystem::is_directory(options.disks.pile)) {
    SayError(NoFolderText(options.disks.pile));
    return false;
  }
  name = options.name;
  return driver::FindSetName(options.disks, name, Sayer());
}

int ListCommand(const Options& options) {
  std::string name;
  if (!FindSet(options, name)) return 1;
  std::unique_ptr<driver::Disks> disks = driver::MakeReadDisks(options.disks, name, Sayer());
  // A catalogue that does not lie where it should, or does not add up, is not shown.
  SetFacts facts = CheckSet(*disks, name);
  // When CheckSet finds no set at all, the run goes on, and the session below meets the failure.
  if (facts.found && !facts.catalogue) {
    for (const FileProblem& line : facts.lines) SayError(line.message);
    Say(Text(Msg::ListRecordsHint));
    return 1;
  }
  std::error_code error;
  driver::Session session(SessionSettingsOf(options), *disks, std::filesystem::current_path(error).string(),
                          Sayer());
  host::Control& control = session.Control();
  control.Set("BackupStartPath", session.StartPath(name));
  if (session.Run(keepsake::kActionReadCatalogue) != keepsake::kResultCatalogueRead) {
    // The general message is left for a run that ended with no reported error and was not given
    // up, so a failure is not explained twice.
    if (Interrupted())
      SayError(Text(Msg::Interrupted));
    else if (session.errorsReported == 0 && !session.gaveUp)
      SayError(Text(Msg::IncompleteRun));
    return 1;
  }
  std::vector<Entry> entries;
  int count = control.GetNumber("FileListCount");
  // Rows keep the control's own order: EarlierDisksBelong uses an entry's position as the
  // FileListRestore index, so entries must not be sorted or filtered.
  for (int i = 0; i < count; ++i) {
    Entry e;
    e.path = control.GetString("FileListPath", i);
    e.date = control.GetString("FileListDate", i);
    e.time = control.GetString("FileListTime", i);
    // The cast restores a size that comes back as a negative number: -1 becomes 4,294,967,295.
    e.size = static_cast<uint32_t>(control.GetNumber("FileListSize", i));
    e.attributes = control.GetNumber("FileListAttribut", i);
    e.compressed = static_cast<uint32_t>(control.GetNumber("FileListCompressedSize", i));
    e.disk = control.GetNumber("FileListDiskNumber", i);
    entries.push_back(e);
  }
  if (options.json)
    PrintJsonString(name, control, session, entries);
  else
    PrintTable(name, control, session, entries);
  // Output to a pipe or file is buffered; flushing puts the list out before the disk checks and
  // their messages.
  std::fflush(stdout);
  // A person changing disks is not asked for them all again.
  bool belong = disks->Person() || EarlierDisksBelong(session, control, entries);
  if (!belong && !Interrupted() && session.errorsReported == 0) SayError(Text(Msg::IncompleteRun));
  if (!facts.overOlder.message.empty()) SayError(facts.overOlder.message);
  // Scripts get 1 when an earlier disk fails the check or CheckSet left an overOlder message,
  // although the list is already out.
  return belong && facts.overOlder.message.empty() ? 0 : 1;
}

}  // namespace app
