// published_numbers.cpp: the numbers that keepsake.h restates for applications are the
// codec's and the format's own; this is the one place that sees both and holds them equal.
#include "codec/codec.h"
#include "format/file_entry.h"
#include "format/volume_header.h"
#include "keepsake.h"

namespace keepsake {

static_assert(kBlockBytes == kBlockSize, "the published block size is the codec's");
static_assert(kVolumeHeaderBytes == kVolumeHeaderSize, "the published header size is the format's");
static_assert(kCatalogueEntryBytes == kFileEntryStoredSize, "a catalogue entry is a stored entry");
static_assert(kMaxStoredPath == kPathSize - 1, "a stored path leaves room for its zero");

}  // namespace keepsake
