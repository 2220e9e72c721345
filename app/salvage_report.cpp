// The salvage report: the same findings as lines for a person or as JSON for a script.
#include "app/salvage_report.h"

#include <algorithm>
#include <cstring>

#include "app/messages.h"
#include "app/progress.h"
#include "app/summary.h"
#include "app/text_escape.h"

namespace app {
namespace {

using keepsake::ByteRange;
using keepsake::Salvage;

// What became of a file: what salvage found of it, unless that was not written.
enum class Shown { kWhole, kDamaged, kLost, kRefused, kUnwritten };

// The order of the tests decides where several hold. A refused file is refused whatever was found
// of it, and a lost file stays lost even with a problem noted, so kUnwritten is left for files
// that had bytes to give but were not written.
Shown ShownOf(const FileOutcome& file) {
  if (file.refused) return Shown::kRefused;
  if (file.file.outcome == Salvage::kLost) return Shown::kLost;
  if (!file.problem.empty()) return Shown::kUnwritten;
  return file.file.outcome == Salvage::kWhole ? Shown::kWhole : Shown::kDamaged;
}

const char* OutcomeWord(Shown shown) {
  // Indexed by the value of Shown, so the order must follow the enum. These words are the
  // "outcome" values in the JSON.
  const char* words[] = {"whole", "damaged", "lost", "refused", "not written"};
  return words[static_cast<int>(shown)];
}

Msg OutcomeText(Shown shown) {
  // The same order as Shown, as in OutcomeWord.
  const Msg texts[] = {Msg::SalvageWhole, Msg::SalvageDamaged, Msg::SalvageLost, Msg::SalvageRefused,
                       Msg::SalvageUnwritten};
  return texts[static_cast<int>(shown)];
}

// A stored path as far as it goes: a damaged entry's may lack its zero.
std::string PathOf(const keepsake::FileEntry& entry) {
  const void* end = std::memchr(entry.Path, 0, keepsake::kPathSize);
  return std::string(entry.Path, end == nullptr ? keepsake::kPathSize : static_cast<const char*>(end) - entry.Path);
}

// Gives one sentence for both reports. Findings about records name the path and the disk, those
// about catalogue entries the entry's number and the path. The path goes through PathOf because a
// damaged entry may have no terminating zero, then through Printable because its bytes may be
// anything.
std::string FindingText(const keepsake::Finding& finding) {
  const std::string path = Printable(PathOf(finding.entry));
  const std::string number = std::to_string(finding.number), disk = std::to_string(finding.volume);
  // Without a default, a compiler that checks enum switches can point out a kind that has no text
  // here; such a kind would fall through to the empty string.
  switch (finding.kind) {
    case keepsake::FindingKind::kRecordTooLarge: return Fill(Msg::SalvageRecordTooLarge, {path, disk});
    case keepsake::FindingKind::kRecordDamaged: return Fill(Msg::SalvageRecordDamaged, {path, disk});
    case keepsake::FindingKind::kRecordMisplaced: return Fill(Msg::SalvageRecordMisplaced, {path, disk});
    case keepsake::FindingKind::kRecordDisagrees: return Fill(Msg::SalvageRecordDisagrees, {path, disk});
    case keepsake::FindingKind::kEntryDamaged: return Fill(Msg::SalvageEntryDamaged, {number, path});
    case keepsake::FindingKind::kEntryRepeated: return Fill(Msg::SalvageEntryRepeated, {number, path});
    case keepsake::FindingKind::kEntryEmptied: return Fill(Msg::SalvageEntryEmptied, {number, path});
    case keepsake::FindingKind::kEntryOutsized: return Fill(Msg::SalvageEntryOutsized, {number, path});
    case keepsake::FindingKind::kEntryMarred: return Fill(Msg::SalvageEntryMarred, {number, path});
  }
  return "";
}

// "header 4, name 2": what each witness of a volume's disk named.
std::string Witnesses(const FoundVolume& volume) {
  // Entry i words the count in volume.witnesses[i], so both must keep the order header, name,
  // place, records. Witnesses with a zero count are left out.
  const Msg words[] = {Msg::SalvageByHeader, Msg::SalvageByName, Msg::SalvageByPlace, Msg::SalvageByRecords};
  std::string text;
  for (int i = 0; i < 4; ++i)
    if (volume.witnesses[i] != 0)
      text += (text.empty() ? "" : ", ") + Fill(words[i], {std::to_string(volume.witnesses[i])});
  return text;
}

// Fewer files found than the header names; only a set whose catalogue was read can tell.
bool FewerFiles(const SetOutcome& outcome) {
  return outcome.catalogue && outcome.files.size() < outcome.set->identity.fileCount;
}

// Pads with zeros to a fixed form: year 1994, month 3, day 7 gives "1994-03-07". The values are
// printed as stored, with no check that they form a real date.
std::string Date(const keepsake::SetIdentity& id) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", id.date.Year, id.date.Month, id.date.Day);
  return text;
}

std::string Time(const keepsake::SetIdentity& id) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", id.time.Hour, id.time.Minute, id.time.Second);
  return text;
}

// Joins numbers for a person to read: 1, 3 and 4 give "1, 3, 4". An empty list gives the word for
// none, so that a message never has a gap where the list belongs.
template <typename T>
std::string Listed(const std::vector<T>& numbers) {
  std::string text;
  for (T n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text.empty() ? Text(Msg::SalvageNone) : text;
}

// "0-16383, 32768-40000": first and last byte of each range.
std::string Ranges(const std::vector<ByteRange>& ranges) {
  // The field to is one past the last byte, so from 0 and to 16384 print as "0-16383". A range
  // must hold at least one byte for to - 1 to make sense.
  std::string text;
  for (const ByteRange& r : ranges)
    text += (text.empty() ? "" : ", ") + std::to_string(r.from) + "-" + std::to_string(r.to - 1);
  return text.empty() ? Text(Msg::SalvageNone) : text;
}

// Scripts get a start and a length, not the first and last byte that Ranges shows: from 32768 and
// to 40001 give offset 32768 and length 7233, where the text has "32768-40000". A size above 1
// means that something already follows the opening bracket, so a comma is due.
std::string JsonRanges(const std::vector<ByteRange>& ranges) {
  std::string text = "[";
  for (const ByteRange& r : ranges)
    text += std::string(text.size() > 1 ? ", " : "") + "{\"offset\": " + std::to_string(r.from) +
            ", \"length\": " + std::to_string(r.to - r.from) + "}";
  return text + "]";
}

// An empty list gives "[]", where Listed would put a word, so the value is an array in either
// case.
template <typename T>
std::string JsonNumbers(const std::vector<T>& numbers) {
  std::string text = "[";
  for (T n : numbers) text += (text.size() > 1 ? ", " : "") + std::to_string(n);
  return text + "]";
}

std::vector<uint16_t> Present(const FoundSet& set) {
  std::vector<uint16_t> disks;
  for (const auto& [number, volume] : set.volumes) disks.push_back(number);
  return disks;
}

// Files by what became of them, indexed by Shown.
struct Counts {
  // One slot for each value of Shown. A new value needs a larger array, another term in All, and
  // an entry in the tables of OutcomeWord and OutcomeText.
  size_t of[5] = {};
  size_t All() const { return of[0] + of[1] + of[2] + of[3] + of[4]; }
  size_t operator[](Shown shown) const { return of[static_cast<int>(shown)]; }
};

// Sorts by ShownOf, as the file lines and the JSON outcomes do, so the totals agree with what is
// listed. Strays and damaged images are not files of a set and do not count.
Counts Count(const SalvageReport& report) {
  Counts counts;
  for (const SetOutcome& set : report.sets)
    for (const FileOutcome& file : set.files) ++counts.of[static_cast<int>(ShownOf(file))];
  return counts;
}

void PrintFileLine(const FileOutcome& outcome, FILE* out) {
  const keepsake::SalvagedFile& file = outcome.file;
  std::string line = "  " + std::string(Text(OutcomeText(ShownOf(outcome))));
  // Pads the outcome to 12 bytes so that the paths line up. A longer one still gets one space: 14
  // bytes with the indent become 15.
  line.resize(std::max<size_t>(line.size() + 1, 12), ' ');
  line += Printable(file.entry.Path);
  std::string stored = file.entry.Path;
  // Stored paths use backslashes and restoredAs uses slashes, so they are compared in one form.
  // "A\B.TXT" restored as "A/B.TXT" shows no arrow, but "A/B.TXT.damaged" does.
  std::replace(stored.begin(), stored.end(), '\\', '/');
  if (!outcome.restoredAs.empty() && outcome.restoredAs != stored) line += " -> " + Printable(outcome.restoredAs);
  // Tests what salvage found, not ShownOf, so a damaged file that was refused or not written still
  // lists its good and missing bytes.
  if (file.outcome == Salvage::kDamaged)
    line += ": " + Fill(Msg::SalvageGood, {Ranges(file.good)}) + "; " +
            Fill(Msg::SalvageMissingBytes, {Ranges(file.missing)});
  if (!outcome.problem.empty()) line += "; " + outcome.problem;
  line += "  (" + Fill(Msg::SalvageOnDisks, {Listed(file.disks)}) + ")";
  std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace

// Returns 1 at the first sign of damage and 0 only when all tests have passed; a report with no
// sets is a failure too. The pointers strays and damagedImages start as null and are followed
// without a test, so the caller must set both before calling this or either printer, and likewise
// the set pointer of each SetOutcome.
int SalvageStatus(const SalvageReport& report) {
  if (report.sets.empty() || !report.strays->empty() || !report.damagedImages->empty()) return 1;
  for (const SetOutcome& set : report.sets) {
    // Duplicates are left out of this test on purpose, as a second copy loses nothing. A catalogue
    // that was begun but cut short fails just as an absent one does.
    if (!set.catalogue || set.catalogueCut || !set.missing.empty() || !set.findings.empty() ||
        !set.unreadable.empty() || FewerFiles(set))
      return 1;
    for (const auto& [number, volume] : set.set->volumes)
      if (volume.HeaderDamaged()) return 1;
    for (const FileOutcome& file : set.files)
      if (file.file.outcome != Salvage::kWhole || !file.problem.empty()) return 1;
  }
  return 0;
}

// Prints the sets in report order, then the strays and damaged images, which belong to no set, and
// the totals last. Within a set, what is wrong with its disks and catalogue comes before the file
// lines. Names taken from disks or the host pass through Printable on their way out.
void PrintSalvageText(const SalvageReport& report, FILE* out) {
  for (const SetOutcome& outcome : report.sets) {
    const FoundSet& set = *outcome.set;
    const keepsake::SetIdentity& id = set.identity;
    // The cast shows a total with its top bit set as a large number and not as a negative one.
    std::fprintf(out, "%s\n", Fill(Msg::SalvageSet, {Printable(set.name), Date(id), Time(id), Grouped(id.fileCount),
                                                     Grouped(static_cast<uint32_t>(id.totalSize)),
                                                     std::to_string(id.sessionId)}).c_str());
    // Without a catalogue, and none cut short on a disk found, the set's last disk is unknown.
    const bool lastUnknown = !outcome.catalogue && !outcome.catalogueCut;
    std::string missing = Listed(outcome.missing);
    // When the last disk is unknown, a bare "none" would claim too much, so the note of the
    // unknown last disk takes its place. With disk 2 missing, the line has "2, " and then that
    // note.
    if (lastUnknown) missing = outcome.missing.empty() ? Text(Msg::SalvageUnknownLast)
                                                       : missing + ", " + Text(Msg::SalvageUnknownLast);
    std::fprintf(out, "  %s\n", Fill(Msg::SalvageDisks, {Listed(Present(set)), missing}).c_str());
    if (lastUnknown) std::fprintf(out, "  %s\n", Text(Msg::SalvageNoCatalogue));
    for (const auto& [number, volume] : set.volumes)
      if (volume.HeaderDamaged())
        std::fprintf(out, "  %s\n", Fill(Msg::SalvageHeader, {Printable(volume.file), std::to_string(number)}).c_str());
    for (const FoundVolume& volume : set.duplicates)
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageDuplicate, {Printable(volume.file), std::to_string(volume.number)}).c_str());
    for (const Unreadable& u : outcome.unreadable)
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageUnreadable, {std::to_string(u.disk), Grouped(u.length),
                                                                 Grouped(u.offset)}).c_str());
    if (outcome.catalogueCut)
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageCatalogueCut, {std::to_string(outcome.catalogueDisk),
                                                                   Grouped(outcome.catalogueRead), Grouped(id.fileCount)}).c_str());
    for (const keepsake::Finding& finding : outcome.findings) std::fprintf(out, "  %s\n", FindingText(finding).c_str());
    if (FewerFiles(outcome))
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageFewerFiles, {Grouped(id.fileCount), Grouped(outcome.files.size())}).c_str());
    if (!outcome.folder.empty())
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageInto, {Printable(outcome.folder)}).c_str());
    for (const FileOutcome& file : outcome.files) PrintFileLine(file, out);
  }
  // A disputed stray also lists its witnesses, so that the reader can see which disk numbers the
  // header, the name, the place and the records each gave.
  for (const FoundVolume& stray : *report.strays)
    std::fprintf(out, "%s\n", stray.disputed ? Fill(Msg::SalvageDisputed, {Printable(stray.file), Witnesses(stray)}).c_str()
                                              : Fill(Msg::SalvageStray, {Printable(stray.file)}).c_str());
  for (const DamagedImage& image : *report.damagedImages) {
    // Indexed by image.read, in the same order as the words in PrintSalvageJson: nothing read, raw
    // sectors, raw clusters.
    const Msg texts[] = {Msg::SalvageBadImage, Msg::SalvageRawImage, Msg::SalvageRawClusters};
    // An error of 0 means there is no DOS error to report, and the message gets an empty string in
    // its place.
    std::string error = image.error != 0 ? Fill(Msg::DosError, {std::to_string(image.error)}) : "";
    std::fprintf(out, "%s\n", Fill(texts[static_cast<int>(image.read)], {Printable(image.where), error}).c_str());
  }
  // The first number counts all files, the refused and unwritten ones too. With 7 whole, 1
  // damaged, 1 lost and 1 refused it is 10, and the refused part added below accounts for the
  // difference.
  Counts counts = Count(report);
  std::string totals = Fill(Msg::SalvageTotals, {Grouped(counts.All()), Grouped(counts[Shown::kWhole]),
                                                 Grouped(counts[Shown::kDamaged]), Grouped(counts[Shown::kLost])});
  if (counts[Shown::kRefused] != 0) totals += Fill(Msg::SalvageTotalsRefused, {Grouped(counts[Shown::kRefused])});
  if (counts[Shown::kUnwritten] != 0) totals += Fill(Msg::SalvageTotalsUnwritten, {Grouped(counts[Shown::kUnwritten])});
  std::fprintf(out, "%s\n", totals.c_str());
}

// Writes the JSON piece by piece straight to out, so the order of the calls is the order of the
// document. Each element after the first puts its comma before itself, which leaves none trailing.
// Stored names and messages go through JsonString, host file names through JsonHostName.
void PrintSalvageJson(const SalvageReport& report, FILE* out) {
  std::fprintf(out, "{\n  \"sets\": [");
  for (size_t s = 0; s < report.sets.size(); ++s) {
    const SetOutcome& outcome = report.sets[s];
    const FoundSet& set = *outcome.set;
    const keepsake::SetIdentity& id = set.identity;
    std::fprintf(out, "%s\n    {\"name\": %s, \"sessionId\": %d, \"date\": \"%s\", \"time\": \"%s\", "
                 "\"fileCount\": %u, \"totalSize\": %u, \"catalogue\": %s, \"catalogueCut\": %s, \"folder\": %s,\n     \"disks\": [",
                 s == 0 ? "" : ",", JsonString(set.name).c_str(), id.sessionId, Date(id).c_str(), Time(id).c_str(),
                 id.fileCount, static_cast<uint32_t>(id.totalSize), outcome.catalogue ? "true" : "false",
                 outcome.catalogueCut ? "true" : "false",
                 JsonHostName(outcome.folder).c_str());
    // The loop runs over number and volume pairs and has no index to test, so a flag tells whether
    // a comma is due.
    bool first = true;
    for (const auto& [number, volume] : set.volumes) {
      std::fprintf(out, "%s{\"number\": %u, \"file\": %s, \"header\": \"%s\"}", first ? "" : ", ", number,
                   JsonHostName(volume.file).c_str(), volume.HeaderDamaged() ? "damaged" : "sound");
      first = false;
    }
    // Only disk numbers known to be missing stand here. That the last disk is unknown has to be
    // read from "catalogue" and "catalogueCut" both being false.
    std::fprintf(out, "],\n     \"missing\": %s, \"duplicates\": [", JsonNumbers(outcome.missing).c_str());
    for (size_t i = 0; i < set.duplicates.size(); ++i)
      std::fprintf(out, "%s%s", i == 0 ? "" : ", ", JsonHostName(set.duplicates[i].file).c_str());
    std::fprintf(out, "],\n     \"unreadable\": [");
    for (size_t i = 0; i < outcome.unreadable.size(); ++i) {
      const Unreadable& u = outcome.unreadable[i];
      // The casts match %llu, since the type behind uint64_t differs between platforms.
      std::fprintf(out, "%s{\"disk\": %u, \"offset\": %llu, \"length\": %llu}", i == 0 ? "" : ", ", u.disk,
                   static_cast<unsigned long long>(u.offset), static_cast<unsigned long long>(u.length));
    }
    std::fprintf(out, "],\n     \"findings\": [");
    // The text holds the path as Printable shows it, while "path" passes the stored bytes to
    // JsonString, so a script should take the name from "path".
    for (size_t i = 0; i < outcome.findings.size(); ++i)
      std::fprintf(out, "%s{\"text\": %s, \"path\": %s}", i == 0 ? "" : ", ",
                   JsonString(FindingText(outcome.findings[i])).c_str(),
                   JsonString(PathOf(outcome.findings[i].entry)).c_str());
    std::fprintf(out, "],\n     \"files\": [");
    for (size_t i = 0; i < outcome.files.size(); ++i) {
      const FileOutcome& file = outcome.files[i];
      // Unlike the text report, "good" and "missing" are written for every outcome. A refused or
      // unwritten file thus still tells which of its bytes were found, which its outcome word
      // hides.
      std::fprintf(out, "%s\n      {\"path\": %s, \"size\": %d, \"outcome\": \"%s\", \"restoredAs\": %s, "
                   "\"problem\": %s, \"disks\": %s, \"good\": %s, \"missing\": %s}",
                   i == 0 ? "" : ",", JsonString(file.file.entry.Path).c_str(), file.file.entry.Size,
                   OutcomeWord(ShownOf(file)), JsonHostName(file.restoredAs).c_str(),
                   JsonString(file.problem).c_str(), JsonNumbers(file.file.disks).c_str(),
                   JsonRanges(file.file.good).c_str(), JsonRanges(file.file.missing).c_str());
    }
    // The closing bracket gets a line of its own only after at least one file; an empty list stays
    // "[]".
    std::fprintf(out, "%s]}", outcome.files.empty() ? "" : "\n     ");
  }
  std::fprintf(out, "%s],\n  \"strays\": [", report.sets.empty() ? "" : "\n  ");
  // Only the file name is given; whether a stray is disputed, and its witnesses, appear in the
  // text report alone.
  for (size_t i = 0; i < report.strays->size(); ++i)
    std::fprintf(out, "%s%s", i == 0 ? "" : ", ", JsonHostName((*report.strays)[i].file).c_str());
  std::fprintf(out, "],\n  \"damagedImages\": [");
  for (size_t i = 0; i < report.damagedImages->size(); ++i) {
    const DamagedImage& image = (*report.damagedImages)[i];
    // The order must follow the values of image.read, as with the messages in PrintSalvageText.
    const char* read[] = {"nothing", "raw sectors", "raw clusters"};
    std::fprintf(out, "%s{\"image\": %s, \"error\": %u, \"read\": \"%s\"}", i == 0 ? "" : ", ",
                 JsonHostName(image.where).c_str(), image.error, read[static_cast<int>(image.read)]);
  }
  Counts counts = Count(report);
  // The five counts add up to the number of files in all sets. The status comes from SalvageStatus
  // itself, so that its rules are kept in one place.
  std::fprintf(out, "],\n  \"whole\": %zu, \"damaged\": %zu, \"lost\": %zu, \"refused\": %zu, \"notWritten\": %zu, "
               "\"status\": %d\n}\n", counts[Shown::kWhole], counts[Shown::kDamaged], counts[Shown::kLost],
               counts[Shown::kRefused], counts[Shown::kUnwritten], SalvageStatus(report));
}

}  // namespace app
