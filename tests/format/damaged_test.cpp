// Damaged volumes: each breaks one rule of the worked example's volume, and the reader
// names the damage and where it stands; cut-off volumes, failing sources and full sinks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/data_block.h"
#include "format/memory_volume.h"
#include "tests/format/volumes.h"

namespace keepsake::format_test {
namespace {

template <typename T>
void Put(Bytes* b, size_t offset, T value) {
  std::memcpy(b->data() + offset, &value, sizeof value);
}

// What the reader found first: the header's verdict, else the damage that ended the items
// (kNone for an end-of-volume marker or the catalogue), then the catalogue's.
struct Finding {
  HeaderVerdict header = HeaderVerdict::kSound;
  VolumeDamage item = VolumeDamage::kNone;
  uint32_t itemAt = 0;
  VolumeDamage catalogue = VolumeDamage::kNone;
  uint32_t catalogueAt = 0;
};

Finding Find(const Walked& walked) {
  Finding found;
  found.header = walked.header;
  if (!walked.items.empty() && walked.items.back().kind == ItemKind::kDamage) {
    found.item = walked.items.back().damage;
    found.itemAt = walked.items.back().offset;
  }
  found.catalogue = walked.catalogue;
  if (walked.catalogue != VolumeDamage::kNone) found.catalogueAt = walked.catalogueAt;
  return found;
}

bool Sound(const Finding& f) {
  return f.header == HeaderVerdict::kSound && f.item == VolumeDamage::kNone &&
         f.catalogue == VolumeDamage::kNone;
}

TEST(DamagedVolume, EachDamageNamedWithItsOffset) {
  using H = HeaderVerdict;
  using D = VolumeDamage;
  struct Case {
    std::string name;
    std::function<void(Bytes*)> damage;
    Finding want;
  };
  // The worked volume: header, records at 140 and 319, blocks at 294 and 473, end-of-file
  // markers at 317 and 484, the catalogue of 2 entries at 486, 790 bytes in all.
  const std::vector<Case> cases = {
      {"sound", [](Bytes*) {}, {}},
      {"empty", [](Bytes* b) { b->clear(); }, {H::kCut}},
      {"header cut", [](Bytes* b) { b->resize(139); }, {H::kCut}},
      {"Magic1", [](Bytes* b) { (*b)[0] ^= 1; }, {H::kNotAVolume}},
      {"Magic2", [](Bytes* b) { (*b)[3] ^= 0x80; }, {H::kNotAVolume}},
      {"version 3099", [](Bytes* b) { Put<uint32_t>(b, 8, 3099); }, {H::kOlderVersion}},
      {"version 3101", [](Bytes* b) { Put<uint32_t>(b, 8, 3101); }, {H::kNewerVersion}},
      {"version words 3100 and 1", [](Bytes* b) { Put<uint16_t>(b, 10, 1); },
       {H::kNewerVersion}},
      {"reserved fields and the spare byte",
       [](Bytes* b) {
         Put<uint16_t>(b, 34, 7);
         Put<uint32_t>(b, 36, 9);
         (*b)[17] = 5;
       },
       {}},
      {"record cut", [](Bytes* b) { b->resize(200); },
       {H::kSound, D::kRecordCut, 140, D::kCatalogueOutside, 486}},
      {"continuation word 2", [](Bytes* b) { Put<uint16_t>(b, 140, 2); },
       {H::kSound, D::kContinuation, 140}},
      {"continuation away from 140", [](Bytes* b) { Put<uint16_t>(b, 319, 1); },
       {H::kSound, D::kContinuation, 319}},
      {"nothing behind a record", [](Bytes* b) { b->resize(294); },
       {H::kSound, D::kLengthWordCut, 294, D::kCatalogueOutside, 486}},
      {"half a length word", [](Bytes* b) { b->resize(295); },
       {H::kSound, D::kLengthWordCut, 294, D::kCatalogueOutside, 486}},
      {"32766 stored", [](Bytes* b) { Put<int16_t>(b, 294, kNothingReadMarker); },
       {H::kSound, D::kLengthWord, 294}},
      // Long enough to hold 20,004 bytes behind the word: only the length rule stops it.
      {"length 20000", [](Bytes* b) { Put<int16_t>(b, 294, 20000); b->resize(40000, 0x55); },
       {H::kSound, D::kLengthWord, 294}},
      {"length -16385", [](Bytes* b) { Put<int16_t>(b, 473, -16385); b->resize(40000, 0x55); },
       {H::kSound, D::kLengthWord, 473}},
      {"payload cut", [](Bytes* b) { b->resize(300); },
       {H::kSound, D::kBlockCut, 294, D::kCatalogueOutside, 486}},
      {"checksum cut", [](Bytes* b) { b->resize(315); },
       {H::kSound, D::kBlockCut, 294, D::kCatalogueOutside, 486}},
      {"catalogue beyond the end", [](Bytes* b) { Put<int32_t>(b, 30, 800); },
       {H::kSound, D::kContinuation, 486, D::kCatalogueOutside, 800}},
      {"catalogue inside the header", [](Bytes* b) { Put<int32_t>(b, 30, 100); },
       {H::kSound, D::kContinuation, 486, D::kCatalogueOutside, 100}},
      {"catalogue offset negative", [](Bytes* b) { Put<int32_t>(b, 30, -486); },
       {H::kSound, D::kContinuation, 486, D::kCatalogueOutside, static_cast<uint32_t>(-486)}},
      {"catalogue count does not fit", [](Bytes* b) { Put<uint16_t>(b, 22, 3); },
       {H::kSound, D::kNone, 0, D::kCatalogueOutside, 486}},
      {"catalogue count 65535", [](Bytes* b) { Put<uint16_t>(b, 22, 65535); },
       {H::kSound, D::kNone, 0, D::kCatalogueOutside, 486}},
      {"catalogue cut", [](Bytes* b) { b->resize(700); },
       {H::kSound, D::kNone, 0, D::kCatalogueOutside, 486}},
      {"entry with data and no piece", [](Bytes* b) { Put<uint16_t>(b, 638 + 146, 0); },
       {H::kSound, D::kNone, 0, D::kEntryWithoutPiece, 638}},
      {"bytes behind the catalogue", [](Bytes* b) { b->resize(900, 0xEE); }, {}},
  };
  std::vector<FileEntry> list;
  const Bytes sound = WorkedVolume(&list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes volume = sound;
    c.damage(&volume);
    Finding got = Find(Walk(volume));
    EXPECT_EQ(got.header, c.want.header);
    EXPECT_EQ(got.item, c.want.item);
    EXPECT_EQ(got.itemAt, c.want.itemAt);
    EXPECT_EQ(got.catalogue, c.want.catalogue);
    EXPECT_EQ(got.catalogueAt, c.want.catalogueAt);
  }
}

// Where the worked volume's items end: an end-of-volume marker only as its last word, the
// volume itself right behind an end-of-file marker when the header names no catalogue
// (the last data volume of a set whose catalogue went onto a disk of its own).
TEST(DamagedVolume, TheItemsEndAtTheVolumesEnd) {
  struct Case {
    std::string name;
    std::function<void(Bytes*)> change;  // the catalogue's offset is always made 0
    ItemKind kind;
    VolumeDamage damage;
    uint32_t at;
  };
  auto cutAt = [](size_t size) { return [size](Bytes* b) { b->resize(size, 0); }; };
  auto volumeEndAt484 = [](size_t size) {
    return [size](Bytes* b) {
      Put<int16_t>(b, 484, kEndOfVolumeMarker);
      b->resize(size, 0);
    };
  };
  const std::vector<Case> cases = {
      {"nothing behind the last end-of-file marker", cutAt(486), ItemKind::kVolumeEnd,
       VolumeDamage::kNone, 486},
      {"1 byte behind it", cutAt(487), ItemKind::kDamage, VolumeDamage::kRecordCut, 486},
      {"153 bytes behind it", cutAt(486 + 153), ItemKind::kDamage, VolumeDamage::kRecordCut, 486},
      {"the header alone", cutAt(140), ItemKind::kDamage, VolumeDamage::kRecordCut, 140},
      {"an end-of-volume marker as the last word", volumeEndAt484(486), ItemKind::kEndOfVolume,
       VolumeDamage::kNone, 484},
      {"1 byte behind an end-of-volume marker", volumeEndAt484(487), ItemKind::kDamage,
       VolumeDamage::kBytesBehindEnd, 484},
      {"the catalogue behind an end-of-volume marker", volumeEndAt484(790), ItemKind::kDamage,
       VolumeDamage::kBytesBehindEnd, 484},
  };
  std::vector<FileEntry> list;
  const Bytes sound = WorkedVolume(&list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes volume = sound;
    Put<int32_t>(&volume, 30, 0);
    c.change(&volume);
    MemoryVolume memory{volume.data(), static_cast<uint32_t>(volume.size()),
                        static_cast<uint32_t>(volume.size()), 0};
    VolumeReader reader;
    VolumeHeader header;
    ASSERT_EQ(ReadVolumeHeader(&reader, MemorySource(&memory), &header), HeaderVerdict::kSound);
    Bytes buffer(kLargestRead);
    VolumeItem item{};
    do {
      ReadItem(&reader, &item, buffer.data());
    } while (item.kind == ItemKind::kFileRecord || item.kind == ItemKind::kBlock ||
             item.kind == ItemKind::kEndOfFile);
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(item.damage, c.damage);
    EXPECT_EQ(item.offset, c.at);
    VolumeItem again{};
    ReadItem(&reader, &again, buffer.data());
    EXPECT_EQ(again.kind, item.kind);
    EXPECT_EQ(again.offset, item.offset);
  }
}

// An empty entry without a piece is sound: empty files behind the set's last data get none.
TEST(DamagedVolume, EmptyEntryWithoutPieceIsSound) {
  std::vector<FileEntry> list = {Entry("A.TXT", 3), Entry("EMPTY.TXT", 0)};
  Bytes volume = OneVolumeSet(&list, {Bytes(3, 'x'), Bytes()});
  ASSERT_FALSE(volume.empty());
  Put<uint16_t>(&volume, volume.size() - 152 + 146, 0);
  Put<int32_t>(&volume, volume.size() - 152 + 138, 0);
  EXPECT_TRUE(Sound(Find(Walk(volume))));
}

// Every cut of the worked volume short of its end is found: in the header, in the data at
// or before the cut (also right behind an end-of-file marker, as the header names a
// catalogue further on), and in the catalogue, which no longer fits.
TEST(DamagedVolume, EveryCutIsFound) {
  std::vector<FileEntry> list;
  const Bytes sound = WorkedVolume(&list);
  for (size_t cut = 0; cut < sound.size(); ++cut) {
    SCOPED_TRACE(cut);
    Finding got = Find(Walk(Bytes(sound.begin(), sound.begin() + static_cast<long>(cut))));
    if (cut < kVolumeHeaderSize) {
      EXPECT_EQ(got.header, HeaderVerdict::kCut);
      continue;
    }
    if (cut < 486) {
      EXPECT_NE(got.item, VolumeDamage::kNone);
      EXPECT_LE(got.itemAt, cut);
    }
    EXPECT_EQ(got.catalogue, VolumeDamage::kCatalogueOutside);
  }
}

// A source that fails at its nth read (or delivers one byte short there): the reader
// names it, at the offset of the item being read.
TEST(DamagedVolume, FailingSourceIsNamed) {
  std::vector<FileEntry> list;
  Bytes sound = WorkedVolume(&list);
  struct Failing {
    MemoryVolume memory;
    int failAt;
    bool shortRead;
    int reads = 0;
  };
  auto read = [](void* c, void* buffer, uint32_t n) -> int32_t {
    auto* f = static_cast<Failing*>(c);
    if (f->reads++ == f->failAt) {
      if (!f->shortRead) return -1;
      return MemorySource(&f->memory).read(&f->memory, buffer, n - 1);
    }
    return MemorySource(&f->memory).read(&f->memory, buffer, n);
  };
  auto seek = [](void* c, uint32_t offset) {
    auto* f = static_cast<Failing*>(c);
    return MemorySource(&f->memory).seek(&f->memory, offset);
  };
  auto size = [](void* c) { return static_cast<Failing*>(c)->memory.size; };
  // Reads of the worked volume: header, then record, word, block, word for each file,
  // then the record place (none: the catalogue) and two entries.
  const std::vector<uint32_t> at = {0, 140, 294, 294, 317, 319, 473, 473, 484, 486, 638};
  for (bool shortRead : {false, true}) {
    for (int n = 0; n < static_cast<int>(at.size()); ++n) {
      SCOPED_TRACE(std::to_string(n) + (shortRead ? " short" : " failed"));
      Failing failing{{sound.data(), 0, static_cast<uint32_t>(sound.size()), 0}, n, shortRead};
      Finding got = Find(Walk(ByteSource{&failing, read, seek, size}));
      EXPECT_FALSE(Sound(got));
      if (n == 0) {
        EXPECT_EQ(got.header, shortRead ? HeaderVerdict::kCut : HeaderVerdict::kReadFailed);
      } else if (n < 9) {
        EXPECT_EQ(got.item == VolumeDamage::kReadFailed, !shortRead) << static_cast<int>(got.item);
        EXPECT_EQ(got.itemAt, at[static_cast<size_t>(n)]);
      } else {
        EXPECT_EQ(got.catalogue, shortRead ? VolumeDamage::kEntryCut : VolumeDamage::kReadFailed);
        EXPECT_EQ(got.catalogueAt, at[static_cast<size_t>(n)]);
      }
    }
  }
}

// A sink that fills up: the writer stops at the first write that does not fit; with room
// for the whole volume it writes the same bytes.
TEST(DamagedVolume, FullSinkStopsTheWriter) {
  std::vector<FileEntry> list;
  const Bytes sound = WorkedVolume(&list);
  for (uint32_t capacity = 0; capacity <= sound.size(); ++capacity) {
    SCOPED_TRACE(capacity);
    list = {Entry("C:\\DATA\\ABC.TXT", 21), Entry("C:\\DATA\\A.TXT", 25)};
    const Bytes written = OneVolumeSet(&list, WorkedFiles(), capacity);
    EXPECT_EQ(written, capacity < sound.size() ? Bytes{} : sound);
  }
}

TEST(VolumeWriter, RefusesAMarkerAsABlock) {
  Writing w;
  VolumeHeader header = Header(1, 1, 0);
  ASSERT_TRUE(PutVolumeHeader(&w.writer, MemorySink(&w.memory), &header));
  Bytes frame(kLargestWrite, 0);
  for (int16_t length : {kEndOfFileMarker, kEndOfVolumeMarker, kNothingReadMarker,
                         static_cast<int16_t>(16385), static_cast<int16_t>(-16385)}) {
    EXPECT_FALSE(PutBlock(&w.writer, frame.data(), length)) << length;
  }
  EXPECT_EQ(w.memory.size, kVolumeHeaderSize);
}

}  // namespace
}  // namespace keepsake::format_test
