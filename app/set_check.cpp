// The volumes read as bytes, item by item, beside the control's own reading.
#include "app/set_check.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/image_disks.h"
#include "app/image_look.h"
#include "app/messages.h"
#include "app/volume_file.h"
#include "format/catalogue.h"
#include "format/data_block.h"
#include "format/file_record.h"
#include "format/volume_reader.h"

namespace fs = std::filesystem;

namespace app {
namespace {

using namespace keepsake;

// Where disk number's volume lies: a host file, or a file in the root of a floppy image;
// an empty path when there is none.
VolumePlace VolumeOf(const Disks& disks, int number, const std::string& name) {
  std::string where = disks.Where(number);
  if (where.empty()) return {};
  std::error_code error;
  if (IsImageName(where) && fs::is_regular_file(where, error)) {
    std::string wanted = name;
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& file : ImageLook(where).Names(0)) {
      std::string base;
      if (VolumeNumberOf(file, base) == number && base == wanted) return {where, file};
    }
    return {};
  }
  if (fs::is_regular_file(where, error)) return {where, ""};
  std::map<int, std::string> files = VolumeFiles(where, name);
  auto file = files.find(number);
  return file == files.end() ? VolumePlace{} : VolumePlace{file->second, ""};
}

std::string StoredPath(const FileEntry& entry) {
  return std::string(entry.Path, strnlen(entry.Path, kPathSize - 1));
}

// The fields in which a record's entry differs from the catalogue's.
std::string Differences(const FileEntry& record, const FileEntry& listed, uint16_t disk, uint32_t offset) {
  std::string fields;
  auto add = [&](bool differs, const char* field) {
    if (differs) fields += std::string(fields.empty() ? "" : ", ") + field;
  };
  add(std::memcmp(record.Path, listed.Path, kPathSize) != 0, "path");
  add(record.Size != listed.Size, "size");
  add(record.Date != listed.Date, "date");
  add(record.Time != listed.Time, "time");
  add(record.Attributes != listed.Attributes, "attributes");
  add(record.FirstRecordDisk != listed.FirstRecordDisk || listed.FirstRecordDisk != disk, "disk");
  add(record.FirstRecordOffset != listed.FirstRecordOffset ||
          static_cast<uint32_t>(listed.FirstRecordOffset) != offset, "offset");
  return fields;
}

class SetCheck {
 public:
  SetCheck(const Disks& disks, const std::string& name) : disks_(disks), name_(name) {}

  std::vector<FileProblem> Run() {
    int last = disks_.LastNumber();
    if (last <= 0 || !ReadCatalogue(last)) return problems_;
    for (int number = 1; number <= last; ++number) WalkVolume(number);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const FileEntry& entry = entries_[i];
      if (found_[i] || entry.FirstRecordDisk == 0) continue;
      if (missing_.count(entry.FirstRecordDisk) == 0)
        File(entry, "record-missing", Text(Msg::RecordNotFound));
    }
    return problems_;
  }

 private:
  bool ReadCatalogue(int last) {
    VolumePlace place = VolumeOf(disks_, last, name_);
    VolumeFile source(place);
    if (place.path.empty() || !source.Open()) {
      Set("catalogue", Fill(Msg::CatalogueUnread, {std::to_string(last)}));
      return false;
    }
    if (ReadVolumeHeader(&reader_, source.Source(), &header_) != HeaderVerdict::kSound ||
        header_.CatalogueOffset == 0 || OpenCatalogue(&reader_, header_.FileCount) != VolumeDamage::kNone) {
      Set("catalogue", Fill(Msg::CatalogueUnread, {std::to_string(last)}));
      return false;
    }
    uint64_t total = 0;
    for (uint16_t i = 0; i < header_.FileCount; ++i) {
      FileEntry entry;
      VolumeDamage damage = ReadCatalogueEntry(&reader_, &entry);
      if (damage != VolumeDamage::kNone && damage != VolumeDamage::kEntryWithoutPiece) {
        Set("catalogue", Fill(Msg::CatalogueUnread, {std::to_string(last)}));
        return false;
      }
      total += static_cast<uint32_t>(entry.Size);
      // Copies: the packed fields cannot be bound to the pair's references.
      uint16_t disk = entry.FirstRecordDisk;
      int32_t offset = entry.FirstRecordOffset;
      if (disk != 0) at_[{disk, offset}] = i;
      entries_.push_back(entry);
    }
    found_.assign(entries_.size(), false);
    if (total != static_cast<uint32_t>(header_.TotalSize))
      Set("set-size", Fill(Msg::SetSizeDiffers, {std::to_string(static_cast<uint32_t>(header_.TotalSize)),
                                                 std::to_string(total)}));
    return true;
  }

  void WalkVolume(int number) {
    VolumePlace place = VolumeOf(disks_, number, name_);
    std::string where = disks_.Where(number);
    VolumeFile source(place);
    if (place.path.empty() || !source.Open()) {
      missing_.insert(number);
      Set("disk-missing", Fill(Msg::DiskUnchecked, {std::to_string(number)}));
      current_ = -1;
      return;
    }
    VolumeReader reader;
    VolumeHeader header;
    HeaderVerdict verdict = ReadVolumeHeader(&reader, source.Source(), &header);
    if (verdict != HeaderVerdict::kSound || header.SessionId != header_.SessionId ||
        header.VolumeNumber != number || header.FileCount != header_.FileCount ||
        header.TotalSize != header_.TotalSize) {
      Set("disk", Fill(Msg::HeaderDiffers, {Fill(Msg::OnDisk, {std::to_string(number), where})}));
      missing_.insert(number);
      current_ = -1;
      return;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kLargestRead]);
    for (;;) {
      VolumeItem item;
      ReadItem(&reader, &item, buffer.get());
      switch (item.kind) {
        case ItemKind::kFileRecord:
          Record(item, static_cast<uint16_t>(number));
          break;
        case ItemKind::kBlock:
          compressed_ += DataBlockSize(item.length);
          break;
        case ItemKind::kEndOfFile:
          EndOfFile();
          break;
        case ItemKind::kEndOfVolume:
        case ItemKind::kVolumeEnd:
        case ItemKind::kCatalogue:
          return;
        case ItemKind::kDamage:
          Set("disk", Fill(Msg::VolumeDamaged, {Fill(Msg::OnDisk, {std::to_string(number), where}),
                                                 std::to_string(item.offset)}));
          current_ = -1;
          return;
      }
    }
  }

  void Record(const VolumeItem& item, uint16_t disk) {
    if (item.record.Continuation == kPieceContinues) {
      compressed_ += kFileRecordSize;
      return;
    }
    auto listed = at_.find({disk, static_cast<int32_t>(item.offset)});
    if (listed == at_.end()) {
      current_ = -1;
      File(item.record.Entry, "not-in-catalogue", Text(Msg::RecordNotListed));
      return;
    }
    current_ = static_cast<int>(listed->second);
    found_[current_] = true;
    compressed_ = kFileRecordSize;
    std::string fields = Differences(item.record.Entry, entries_[current_], disk, item.offset);
    if (!fields.empty()) File(entries_[current_], "catalogue", Fill(Msg::EntryDiffers, {fields}));
  }

  void EndOfFile() {
    if (current_ < 0) return;
    const FileEntry& entry = entries_[current_];
    compressed_ += kLengthWordSize;
    if (compressed_ != static_cast<uint32_t>(entry.CompressedSize))
      File(entry, "catalogue", Fill(Msg::EntryDiffers, {"compressed size"}));
    current_ = -1;
  }

  void File(const FileEntry& entry, const char* reason, const std::string& message) {
    problems_.push_back({StoredPath(entry), reason, message});
  }
  void Set(const char* reason, const std::string& message) { problems_.push_back({"", reason, message}); }

  const Disks& disks_;
  std::string name_;
  VolumeReader reader_{};
  VolumeHeader header_{};
  std::vector<FileEntry> entries_;
  std::vector<bool> found_;
  std::map<std::pair<uint16_t, int32_t>, uint16_t> at_;  // by first-record disk and offset
  std::set<int> missing_;
  int current_ = -1;  // the entry whose pieces are being read
  uint32_t compressed_ = 0;
  std::vector<FileProblem> problems_;
};

}  // namespace

std::vector<FileProblem> CheckSet(const Disks& disks, const std::string& name) {
  if (disks.Person()) return {};
  return SetCheck(disks, name).Run();
}

}  // namespace app
