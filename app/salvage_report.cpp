// The salvage report: the same findings as lines for a person or as JSON for a script.
#include "app/salvage_report.h"

#include <algorithm>

#include "app/messages.h"
#include "app/progress.h"
#include "app/summary.h"
#include "app/text_escape.h"

namespace app {
namespace {

using keepsake::ByteRange;
using keepsake::Salvage;

const char* OutcomeWord(Salvage outcome) {
  return outcome == Salvage::kWhole ? "whole" : outcome == Salvage::kDamaged ? "damaged" : "lost";
}

Msg OutcomeText(Salvage outcome) {
  return outcome == Salvage::kWhole ? Msg::SalvageWhole
         : outcome == Salvage::kDamaged ? Msg::SalvageDamaged : Msg::SalvageLost;
}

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

template <typename T>
std::string Listed(const std::vector<T>& numbers) {
  std::string text;
  for (T n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text.empty() ? Text(Msg::SalvageNone) : text;
}

// "0-16383, 32768-40000": first and last byte of each range.
std::string Ranges(const std::vector<ByteRange>& ranges) {
  std::string text;
  for (const ByteRange& r : ranges)
    text += (text.empty() ? "" : ", ") + std::to_string(r.from) + "-" + std::to_string(r.to - 1);
  return text;
}

std::string JsonRanges(const std::vector<ByteRange>& ranges) {
  std::string text = "[";
  for (const ByteRange& r : ranges)
    text += std::string(text.size() > 1 ? ", " : "") + "{\"offset\": " + std::to_string(r.from) +
            ", \"length\": " + std::to_string(r.to - r.from) + "}";
  return text + "]";
}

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

struct Counts {
  size_t whole = 0, damaged = 0, lost = 0;
};

Counts Count(const SalvageReport& report) {
  Counts counts;
  for (const SetOutcome& set : report.sets)
    for (const FileOutcome& file : set.files) {
      if (file.file.outcome == Salvage::kWhole) ++counts.whole;
      else if (file.file.outcome == Salvage::kDamaged) ++counts.damaged;
      else ++counts.lost;
    }
  return counts;
}

void PrintFileLine(const FileOutcome& outcome, FILE* out) {
  const keepsake::SalvagedFile& file = outcome.file;
  std::string line = "  " + std::string(Text(OutcomeText(file.outcome)));
  line.resize(std::max<size_t>(line.size() + 1, 12), ' ');
  line += Printable(file.entry.Path);
  std::string stored = file.entry.Path;
  std::replace(stored.begin(), stored.end(), '\\', '/');
  if (!outcome.restoredAs.empty() && outcome.restoredAs != stored) line += " -> " + Printable(outcome.restoredAs);
  if (file.outcome == Salvage::kDamaged)
    line += ": " + Fill(Msg::SalvageGood, {Ranges(file.good)}) + "; " +
            Fill(Msg::SalvageMissingBytes, {Ranges(file.missing)});
  if (!outcome.problem.empty()) line += "; " + outcome.problem;
  line += "  (" + Fill(Msg::SalvageOnDisks, {Listed(file.disks)}) + ")";
  std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace

int SalvageStatus(const SalvageReport& report) {
  if (report.sets.empty() || !report.strays->empty() || !report.damagedImages->empty()) return 1;
  for (const SetOutcome& set : report.sets) {
    if (!set.catalogue || !set.missing.empty()) return 1;
    for (const FileOutcome& file : set.files)
      if (file.file.outcome != Salvage::kWhole || !file.problem.empty()) return 1;
  }
  return 0;
}

void PrintSalvageText(const SalvageReport& report, FILE* out) {
  for (const SetOutcome& outcome : report.sets) {
    const FoundSet& set = *outcome.set;
    const keepsake::SetIdentity& id = set.identity;
    std::fprintf(out, "%s\n", Fill(Msg::SalvageSet, {Printable(set.name), Date(id), Time(id), Grouped(id.fileCount),
                                                     Grouped(static_cast<uint32_t>(id.totalSize)),
                                                     std::to_string(id.sessionId)}).c_str());
    std::fprintf(out, "  %s\n", Fill(Msg::SalvageDisks, {Listed(Present(set)), Listed(outcome.missing)}).c_str());
    if (!outcome.catalogue) std::fprintf(out, "  %s\n", Text(Msg::SalvageNoCatalogue));
    for (const auto& [number, volume] : set.volumes)
      if (volume.verdict != keepsake::HeaderVerdict::kSound)
        std::fprintf(out, "  %s\n", Fill(Msg::SalvageHeader, {Printable(volume.file), std::to_string(number)}).c_str());
    for (const FoundVolume& volume : set.duplicates)
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageDuplicate, {Printable(volume.file), std::to_string(volume.number)}).c_str());
    for (const Unreadable& u : outcome.unreadable)
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageUnreadable, {std::to_string(u.disk), Grouped(u.length),
                                                                 Grouped(u.offset)}).c_str());
    if (!outcome.folder.empty())
      std::fprintf(out, "  %s\n", Fill(Msg::SalvageInto, {Printable(outcome.folder)}).c_str());
    for (const FileOutcome& file : outcome.files) PrintFileLine(file, out);
  }
  for (const FoundVolume& stray : *report.strays)
    std::fprintf(out, "%s\n", Fill(Msg::SalvageStray, {Printable(stray.file)}).c_str());
  for (const DamagedImage& image : *report.damagedImages)
    std::fprintf(out, "%s\n", Fill(image.raw ? Msg::SalvageRawImage : Msg::SalvageBadImage,
                                   {Printable(image.where), Fill(Msg::DosError, {std::to_string(image.error)})}).c_str());
  Counts counts = Count(report);
  std::fprintf(out, "%s\n", Fill(Msg::SalvageTotals, {Grouped(counts.whole + counts.damaged + counts.lost),
                                                      Grouped(counts.whole), Grouped(counts.damaged),
                                                      Grouped(counts.lost)}).c_str());
}

void PrintSalvageJson(const SalvageReport& report, FILE* out) {
  std::fprintf(out, "{\n  \"sets\": [");
  for (size_t s = 0; s < report.sets.size(); ++s) {
    const SetOutcome& outcome = report.sets[s];
    const FoundSet& set = *outcome.set;
    const keepsake::SetIdentity& id = set.identity;
    std::fprintf(out, "%s\n    {\"name\": %s, \"sessionId\": %d, \"date\": \"%s\", \"time\": \"%s\", "
                 "\"fileCount\": %u, \"totalSize\": %u, \"catalogue\": %s, \"folder\": %s,\n     \"disks\": [",
                 s == 0 ? "" : ",", JsonString(set.name).c_str(), id.sessionId, Date(id).c_str(), Time(id).c_str(),
                 id.fileCount, static_cast<uint32_t>(id.totalSize), outcome.catalogue ? "true" : "false",
                 JsonString(outcome.folder).c_str());
    bool first = true;
    for (const auto& [number, volume] : set.volumes) {
      std::fprintf(out, "%s{\"number\": %u, \"file\": %s, \"header\": \"%s\"}", first ? "" : ", ", number,
                   JsonString(volume.file).c_str(), volume.verdict == keepsake::HeaderVerdict::kSound ? "sound" : "damaged");
      first = false;
    }
    std::fprintf(out, "],\n     \"missing\": %s, \"duplicates\": [", JsonNumbers(outcome.missing).c_str());
    for (size_t i = 0; i < set.duplicates.size(); ++i)
      std::fprintf(out, "%s%s", i == 0 ? "" : ", ", JsonString(set.duplicates[i].file).c_str());
    std::fprintf(out, "],\n     \"unreadable\": [");
    for (size_t i = 0; i < outcome.unreadable.size(); ++i) {
      const Unreadable& u = outcome.unreadable[i];
      std::fprintf(out, "%s{\"disk\": %u, \"offset\": %llu, \"length\": %llu}", i == 0 ? "" : ", ", u.disk,
                   static_cast<unsigned long long>(u.offset), static_cast<unsigned long long>(u.length));
    }
    std::fprintf(out, "],\n     \"files\": [");
    for (size_t i = 0; i < outcome.files.size(); ++i) {
      const FileOutcome& file = outcome.files[i];
      std::fprintf(out, "%s\n      {\"path\": %s, \"size\": %d, \"outcome\": \"%s\", \"restoredAs\": %s, "
                   "\"problem\": %s, \"disks\": %s, \"good\": %s, \"missing\": %s}",
                   i == 0 ? "" : ",", JsonString(file.file.entry.Path).c_str(), file.file.entry.Size,
                   OutcomeWord(file.file.outcome), JsonString(file.restoredAs).c_str(),
                   JsonString(file.problem).c_str(), JsonNumbers(file.file.disks).c_str(),
                   JsonRanges(file.file.good).c_str(), JsonRanges(file.file.missing).c_str());
    }
    std::fprintf(out, "%s]}", outcome.files.empty() ? "" : "\n     ");
  }
  std::fprintf(out, "%s],\n  \"strays\": [", report.sets.empty() ? "" : "\n  ");
  for (size_t i = 0; i < report.strays->size(); ++i)
    std::fprintf(out, "%s%s", i == 0 ? "" : ", ", JsonString((*report.strays)[i].file).c_str());
  std::fprintf(out, "],\n  \"damagedImages\": [");
  for (size_t i = 0; i < report.damagedImages->size(); ++i)
    std::fprintf(out, "%s{\"image\": %s, \"error\": %u}", i == 0 ? "" : ", ",
                 JsonString((*report.damagedImages)[i].where).c_str(), (*report.damagedImages)[i].error);
  Counts counts = Count(report);
  std::fprintf(out, "],\n  \"whole\": %zu, \"damaged\": %zu, \"lost\": %zu, \"status\": %d\n}\n", counts.whole,
               counts.damaged, counts.lost, SalvageStatus(report));
}

}  // namespace app
