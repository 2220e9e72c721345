// The volumes read as bytes, file by file as a restore follows them, beside the control's
// own reading.
#include "app/set_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "app/messages.h"
#include "app/note_texts.h"
#include "app/volume_file.h"
#include "codec/codec.h"
#include "driver/image_disks.h"
#include "driver/image_look.h"
#include "format/catalogue.h"
#include "format/data_block.h"
#include "format/entry_differences.h"
#include "format/file_record.h"
#include "format/volume_reader.h"

namespace fs = std::filesystem;

namespace app {
namespace {

using namespace keepsake;

// Where disk number's volume lies: a host file, or a file in the root of a floppy image;
// an empty path when there is none.
VolumePlace VolumeOf(const driver::Disks& disks, int number, const std::string& name) {
  std::string where = disks.Where(number);
  if (where.empty()) return {};
  std::error_code error;
  if (driver::IsImageName(where) && fs::is_regular_file(where, error)) {
    std::string wanted = name;
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& file : driver::ImageLook(where).Names(0)) {
      std::string base;
      if (driver::VolumeNumberOf(file, base) == number && base == wanted) return {where, file};
    }
    return {};
  }
  if (fs::is_regular_file(where, error)) return {where, ""};
  std::map<int, std::string> files = driver::VolumeFiles(where, name);
  auto file = files.find(number);
  return file == files.end() ? VolumePlace{} : VolumePlace{file->second, ""};
}

std::string StoredPath(const FileEntry& entry) {
  // The length is bounded, so a path field without a terminator is not read past its end.
  return std::string(entry.Path, strnlen(entry.Path, kPathSize - 1));
}

std::string OnDisk(const driver::Disks& disks, int number) {
  std::string where = disks.Where(number);
  return where.empty() ? std::to_string(number) : Fill(Msg::OnDisk, {std::to_string(number), where});
}

// True when header carries the identity of the set whose catalogue volume is identity.
bool SameSet(const VolumeHeader& header, const VolumeHeader& identity) {
  return header.SessionId == identity.SessionId && header.FileCount == identity.FileCount &&
         header.TotalSize == identity.TotalSize && header.CreationDate.Day == identity.CreationDate.Day &&
         header.CreationDate.Month == identity.CreationDate.Month &&
         header.CreationDate.Year == identity.CreationDate.Year &&
         header.CreationTime.Hour == identity.CreationTime.Hour &&
         header.CreationTime.Minute == identity.CreationTime.Minute &&
         header.CreationTime.Second == identity.CreationTime.Second;
}

// The fields in which a file's first record differs from its catalogue entry.
std::string Differences(const FileEntry& record, const FileEntry& listed) {
  static constexpr std::pair<EntryField, const char*> kNames[] = {
      {kEntryPath, "path"}, {kEntrySize, "size"}, {kEntryDate, "date"}, {kEntryTime, "time"},
      {kEntryAttributes, "attributes"}, {kEntryDisk, "disk"}, {kEntryOffset, "offset"}};
  uint8_t differing = EntryDifferences(record, listed);
  std::string fields;
  for (const auto& [field, name] : kNames)
    if ((differing & field) != 0) fields += std::string(fields.empty() ? "" : ", ") + name;
  return fields;
}

enum class DiskState { Absent, Foreign, OfSet };

// The set's volumes, one open at a time (a volume in an image holds its image mounted).
class Volumes {
 public:
  Volumes(const driver::Disks& disks, const std::string& name) : disks_(disks), name_(name) {}

  // The set whose disks are wanted; until it is given, any sound volume is taken.
  void Identity(const VolumeHeader& identity) {
    identity_ = identity;
    known_ = true;
    number_ = 0;
  }

  // Disk number's volume read from its header on, or null when it is absent or not of the
  // set (state says which).
  VolumeReader* Open(int number, DiskState* state) {
    if (number != number_) Load(number);
    if (state != nullptr) *state = state_;
    return state_ == DiskState::OfSet ? &reader_ : nullptr;
  }
  // True when the volume open is sound but names another SessionId than the set's.
  bool OtherSession() const { return state_ == DiskState::Foreign && sound_ && header_.SessionId != identity_.SessionId; }
  const VolumeHeader& Header() const { return header_; }
  // Room for any item's payload, shared by every reading of these volumes.
  uint8_t* Buffer() { return buffer_.get(); }
  uint32_t Size() const { return reader_.source.size(reader_.source.context); }

 private:
  void Load(int number) {
    file_.reset();  // an image's volume is closed before the next one opens
    number_ = number;
    state_ = DiskState::Absent;
    VolumePlace place = VolumeOf(disks_, number, name_);
    if (place.path.empty()) return;
    file_ = std::make_unique<VolumeFile>(place);
    if (!file_->Open()) return;
    HeaderVerdict verdict = ReadVolumeHeader(&reader_, file_->Source(), &header_);
    sound_ = verdict == HeaderVerdict::kSound && header_.VolumeNumber == number;
    state_ = sound_ && (!known_ || SameSet(header_, identity_)) ? DiskState::OfSet : DiskState::Foreign;
  }

  const driver::Disks& disks_;
  std::string name_;
  VolumeHeader identity_{};
  bool known_ = false;
  int number_ = 0;
  DiskState state_ = DiskState::Absent;
  bool sound_ = false;
  std::unique_ptr<VolumeFile> file_;
  VolumeReader reader_{};
  VolumeHeader header_{};
  std::unique_ptr<uint8_t[]> buffer_{new uint8_t[kLargestRead]};
};

// The bytes of one volume that a piece of a file takes: its record to its marker, or to
// where it broke off.
struct Piece {
  int disk;
  uint32_t start;
  uint32_t end;
  bool cut;  // damage ended it
};

// Short: an end-of-file marker where the entry says the pieces go on (a length word
// damaged into 0 looks like one).
enum class Walk { Whole, Differs, Short, Damaged, DiskAbsent, DiskForeign, Undecodable };

struct FileWalk {
  Walk outcome = Walk::Whole;
  int disk = 0;  // where the walk stopped
  uint32_t offset = 0;  // Short: where its marker stands
  std::string fields;  // Differs: the fields
  std::vector<Piece> pieces;
};

using BlockSink = std::function<bool(const uint8_t* buffer, int16_t length)>;

// Follows entry's pieces from its first record, over the disks, to its end-of-file marker,
// as a restore of that file reads them; each block goes to sink when one is given.
FileWalk Follow(Volumes& volumes, const FileEntry& entry, const BlockSink& sink) {
  FileWalk walk;
  uint8_t* buffer = volumes.Buffer();
  FileEntry first{};
  uint32_t compressed = 0;
  for (int disk = entry.FirstRecordDisk;; ++disk) {
    bool begins = disk == entry.FirstRecordDisk;
    walk.disk = disk;
    DiskState state;
    VolumeReader* reader = volumes.Open(disk, &state);
    if (reader == nullptr) {
      walk.outcome = state == DiskState::Absent ? Walk::DiskAbsent : Walk::DiskForeign;
      return walk;
    }
    int32_t at = begins ? entry.FirstRecordOffset : static_cast<int32_t>(kFirstPieceOffset);
    Piece piece{disk, static_cast<uint32_t>(at), static_cast<uint32_t>(at), true};
    auto broken = [&](uint32_t offset, Walk outcome) {
      piece.end = std::max(piece.start, offset);
      walk.pieces.push_back(piece);
      walk.outcome = outcome;
      return walk;
    };
    if (SeekToRecord(reader, at) != VolumeDamage::kNone) {
      walk.outcome = Walk::Damaged;
      return walk;
    }
    VolumeItem item;
    ReadItem(reader, &item, buffer);
    if (item.kind != ItemKind::kFileRecord ||
        item.record.Continuation != (begins ? kPieceBegins : kPieceContinues))
      return broken(item.offset, Walk::Damaged);
    if (begins) {
      first = item.record.Entry;
      walk.fields = Differences(first, entry);
      if (!walk.fields.empty()) walk.outcome = Walk::Differs;
    } else if (std::memcmp(&item.record.Entry, &first, kFileEntryStoredSize) != 0) {
      return broken(item.offset, Walk::Damaged);
    }
    compressed += kFileRecordSize;
    for (bool volumeEnds = false; !volumeEnds;) {
      ReadItem(reader, &item, buffer);
      switch (item.kind) {
        case ItemKind::kBlock:
          compressed += DataBlockSize(item.length);
          if (sink && !sink(buffer, item.length)) return broken(item.offset, Walk::Undecodable);
          break;
        case ItemKind::kEndOfFile:
          compressed += kMarkerSize;
          if (compressed < static_cast<uint32_t>(entry.CompressedSize) && walk.outcome == Walk::Whole) {
            walk.offset = item.offset;
            return broken(item.offset, Walk::Short);
          }
          piece.end = item.offset + kMarkerSize;
          piece.cut = false;
          walk.pieces.push_back(piece);
          if (walk.outcome == Walk::Whole && compressed != static_cast<uint32_t>(entry.CompressedSize)) {
            walk.outcome = Walk::Differs;
            walk.fields = "compressed size";
          }
          return walk;
        case ItemKind::kEndOfVolume:
          piece.end = item.offset + kMarkerSize;
          piece.cut = false;
          walk.pieces.push_back(piece);
          volumeEnds = true;
          break;
        default:
          return broken(item.offset, Walk::Damaged);
      }
    }
  }
}

class SetCheck {
 public:
  SetCheck(const driver::Disks& disks, const std::string& name) : disks_(disks), volumes_(disks, name) {}

  SetFacts Run() {
    facts_.read = true;
    last_ = disks_.LastNumber();
    if (last_ <= 0) return std::move(facts_);
    facts_.catalogue = ReadCatalogue();
    if (!facts_.catalogue) {
      facts_.entries.clear();
      return std::move(facts_);
    }
    volumes_.Identity(facts_.identity);
    JudgeDisks();
    for (size_t i = 0; i < facts_.entries.size(); ++i) FollowEntry(static_cast<int>(i));
    bool ownVolume = facts_.identity.CatalogueOffset == static_cast<int32_t>(kFirstPieceOffset);
    for (int disk = 1; disk <= last_ - (ownVolume ? 1 : 0); ++disk) CheckCovered(disk, pieces_[disk]);
    return std::move(facts_);
  }

 private:
  // The catalogue of the last disk, if it may be trusted; the reason said when not.
  bool ReadCatalogue() {
    DiskState state;
    VolumeReader* reader = volumes_.Open(last_, &state);
    const VolumeHeader& header = volumes_.Header();
    if (reader == nullptr || header.CatalogueOffset == 0) {
      Line(Fill(Msg::CatalogueUnread, {std::to_string(last_)}));
      return false;
    }
    facts_.identity = header;
    facts_.found = true;
    uint32_t size = volumes_.Size();
    uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(header.CatalogueOffset)) + CatalogueSize(header.FileCount);
    if (header.CatalogueOffset < static_cast<int32_t>(kFirstPieceOffset) || end > size) {
      Line(Fill(Msg::CatalogueUnread, {std::to_string(last_)}));
      return false;
    }
    if (end != size) {
      Line(Fill(Msg::CatalogueNotUsed, {std::to_string(last_), Text(Msg::CatalogueNotToEnd)}));
      return false;
    }
    if (!Placed(reader, header.CatalogueOffset)) {
      Line(Fill(Msg::CatalogueNotUsed, {std::to_string(last_), Text(Msg::CatalogueNotBehindData)}));
      return false;
    }
    if (OpenCatalogue(reader, header.FileCount) != VolumeDamage::kNone) {
      Line(Fill(Msg::CatalogueUnread, {std::to_string(last_)}));
      return false;
    }
    uint32_t total = 0;
    for (uint16_t i = 0; i < header.FileCount; ++i) {
      FileEntry entry;
      VolumeDamage damage = ReadCatalogueEntry(reader, &entry);
      if (damage != VolumeDamage::kNone && damage != VolumeDamage::kEntryWithoutPiece) {
        Line(Fill(Msg::CatalogueUnread, {std::to_string(last_)}));
        return false;
      }
      total += static_cast<uint32_t>(entry.Size);
      facts_.entries.push_back(entry);
    }
    if (total != static_cast<uint32_t>(header.TotalSize)) {
      Line(Fill(Msg::CatalogueNotUsed,
                {std::to_string(last_), Fill(Msg::SetSizeDiffers, {std::to_string(static_cast<uint32_t>(header.TotalSize)),
                                                                   std::to_string(total)})}));
      return false;
    }
    if (header.CatalogueOffset != static_cast<int32_t>(kFirstPieceOffset))
      pieces_[last_].push_back({last_, static_cast<uint32_t>(header.CatalogueOffset), size, false});
    return true;
  }

  // True when the catalogue at offset begins right behind the end-of-file marker of the last
  // piece of its volume, or is the volume's whole content. Damage before it leaves the
  // marker in front of it to tell.
  bool Placed(VolumeReader* reader, int32_t offset) {
    uint8_t* buffer = volumes_.Buffer();
    for (;;) {
      VolumeItem item;
      ReadItem(reader, &item, buffer);
      if (item.kind == ItemKind::kCatalogue) return true;
      if (item.offset > static_cast<uint32_t>(offset)) return false;
      if (item.kind == ItemKind::kEndOfVolume) return false;
      if (item.kind == ItemKind::kDamage) break;
    }
    VolumeItem item;
    if (SeekToLengthWord(reader, static_cast<uint32_t>(offset) - kLengthWordSize) != VolumeDamage::kNone)
      return false;
    ReadItem(reader, &item, buffer);
    return item.kind == ItemKind::kEndOfFile;
  }

  void JudgeDisks() {
    std::set<int> newer, own{last_};  // disks of disk 1's other set from disk 1 on, and of this set
    bool newerEnds = false;           // one of newer holds that set's catalogue
    int32_t newerId = 0;
    std::vector<std::pair<int, std::string>> lines;  // by disk
    for (int number = 1; number < last_; ++number) {
      DiskState state;
      volumes_.Open(number, &state);
      const VolumeHeader& header = volumes_.Header();
      bool other = volumes_.OtherSession();
      if (state == DiskState::Absent) {
        facts_.missing.insert(number);
        lines.emplace_back(number, Absent(number));
      } else if (state == DiskState::Foreign) {
        facts_.foreign.insert(number);
        if (number == 1 && other) newerId = header.SessionId;
        if (other && newer.size() + 1 == static_cast<size_t>(number) && header.SessionId == newerId) {
          newer.insert(number);
          newerEnds = newerEnds || header.CatalogueOffset != 0;
        }
        lines.emplace_back(number, Fill(other ? Msg::DiskOfOtherSet : Msg::HeaderDiffers, {OnDisk(disks_, number)}));
      } else {
        own.insert(number);
      }
    }
    // A backup killed while it wrote over this set leaves its volumes on disks 1 to k and
    // this set's on the disks it never reached: said as one line, with what to do.
    bool overOlder = !newer.empty() && !newerEnds && *newer.rbegin() < *own.begin();
    for (const auto& [number, line] : lines)
      if (!overOlder || newer.count(number) == 0) DiskLine(line);
    if (overOlder) facts_.overOlder = {"", "disk", Fill(Msg::OverOlderSet, {Numbers(newer), Numbers(own)})};
  }

  static std::string Numbers(const std::set<int>& numbers) {
    std::string text;
    for (int number : numbers) text += (text.empty() ? "" : ", ") + std::to_string(number);
    return text;
  }

  void FollowEntry(int index) {
    const FileEntry& entry = facts_.entries[index];
    if (entry.FirstRecordDisk == 0) return;
    int disk = entry.FirstRecordDisk;
    if (facts_.missing.count(disk) > 0 || disk > last_) return File(index, "disk-missing", Absent(disk));
    if (facts_.foreign.count(disk) > 0) {
      volumes_.Open(disk, nullptr);
      return File(index, "other-set",
                  Fill(volumes_.OtherSession() ? Msg::DiskOfOtherSet : Msg::HeaderDiffers, {OnDisk(disks_, disk)}));
    }
    FileWalk walk = Follow(volumes_, entry, nullptr);
    for (const Piece& piece : walk.pieces) pieces_[piece.disk].push_back(piece);
    if (walk.outcome == Walk::Differs) File(index, "catalogue", Fill(Msg::EntryDiffers, {walk.fields}));
    if (walk.outcome == Walk::Short)
      File(index, "damaged", Fill(Msg::VolumeDamaged, {OnDisk(disks_, walk.disk), std::to_string(walk.offset)}));
  }

  // Bytes of a volume that no file's piece takes, beside the pieces that damage cut short.
  // A file followed from an earlier disk that is missing or damaged leaves its continuing
  // piece unread: it is read on its own.
  void CheckCovered(int disk, std::vector<Piece>& pieces) {
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    DiskState state;
    VolumeReader* reader = volumes_.Open(disk, &state);
    if (reader == nullptr) return;
    uint32_t size = volumes_.Size();
    if (pieces.empty() || pieces.front().start != kFirstPieceOffset) {
      pieces.insert(pieces.begin(), Continuing(reader, disk));
    }
    uint32_t at = kFirstPieceOffset;
    bool cut = false;
    for (const Piece& piece : pieces) {
      if (piece.start > at && !cut) return DiskLine(Fill(Msg::VolumeDamaged, {OnDisk(disks_, disk), std::to_string(at)}));
      at = std::max(at, piece.end);
      cut = piece.cut;
    }
    if (at < size && !cut) DiskLine(Fill(Msg::VolumeDamaged, {OnDisk(disks_, disk), std::to_string(at)}));
  }

  // The piece at the start of a volume that continues a file, read to its marker.
  Piece Continuing(VolumeReader* reader, int disk) {
    Piece piece{disk, kFirstPieceOffset, kFirstPieceOffset, true};
    uint8_t* buffer = volumes_.Buffer();
    if (SeekToRecord(reader, kFirstPieceOffset) != VolumeDamage::kNone) return piece;
    VolumeItem item;
    ReadItem(reader, &item, buffer);
    if (item.kind != ItemKind::kFileRecord || item.record.Continuation != kPieceContinues) return piece;
    for (;;) {
      ReadItem(reader, &item, buffer);
      if (item.kind == ItemKind::kBlock) continue;
      bool marker = item.kind == ItemKind::kEndOfFile || item.kind == ItemKind::kEndOfVolume;
      piece.end = item.offset + (marker ? kMarkerSize : 0);
      piece.cut = !marker;
      return piece;
    }
  }

  // A disk not there, or an image that may be it and cannot be read.
  std::string Absent(int number) const {
    std::optional<driver::Note> unreadable = disks_.Unreadable(number);
    return unreadable ? NoteText(*unreadable) : Fill(Msg::DiskAbsent, {std::to_string(number)});
  }

  void File(int index, const char* reason, const std::string& message) {
    facts_.files.emplace(index, FileProblem{StoredPath(facts_.entries[index]), reason, message});
  }
  void Line(const std::string& message) { facts_.lines.push_back({"", "catalogue", message}); }
  void DiskLine(const std::string& message) { facts_.diskLines.push_back({"", "disk", message}); }

  const driver::Disks& disks_;
  Volumes volumes_;
  int last_ = 0;
  SetFacts facts_;
  std::map<int, std::vector<Piece>> pieces_;  // by disk
};

}  // namespace

SetFacts CheckSet(const driver::Disks& disks, const std::string& name) {
  if (disks.Person()) return {};
  return SetCheck(disks, name).Run();
}

StoredBytes ReadStoredFile(const driver::Disks& disks, const std::string& name, const SetFacts& facts, int index,
                           std::FILE* out) {
  StoredBytes stored;
  if (!facts.catalogue || index < 0 || static_cast<size_t>(index) >= facts.entries.size()) return stored;
  Volumes volumes(disks, name);
  volumes.Identity(facts.identity);
  std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockSize]);
  bool written = true;
  BlockSink sink = [&](const uint8_t* buffer, int16_t length) {
    uint16_t n = DecodeBlock(buffer, length, block.get());
    if (n == 0) return false;
    stored.length += n;
    if (out != nullptr) written = written && std::fwrite(block.get(), 1, n, out) == n;
    return true;
  };
  FileWalk walk = Follow(volumes, facts.entries[index], sink);
  stored.whole = written && walk.outcome == Walk::Whole;
  return stored;
}

}  // namespace app
