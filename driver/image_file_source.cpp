/*
 * Serves a file inside a mounted image through the callbacks of a ByteSource, which share one
 * object's offset and size. The constructor finds and opens the file and asks where a broken
 * chain's row lies; a Read then takes what DOS gives and fills the remainder from that row. The
 * source holds a bare pointer to the object, so the object must outlive it.
 */
#include "driver/image_file_source.h"

#include <algorithm>
#include <cstdint>

#include "platform/media/image_disk.h"

namespace driver {

ImageFileSource::ImageFileSource(const std::string& image, const std::string& name) : image_(image) {
  std::string path = ImageLook::PathOf(name);
  platform::FindData find{};
  dosError_ = platform::DosFindFirst(path.c_str(), platform::kAttrHidden | platform::kAttrSystem, &find);
  if (dosError_ == 0) dosError_ = platform::DosOpenRead(path.c_str(), &handle_);
  if (dosError_ != 0) {
    handle_ = -1;
    return;
  }
  // Read gives its count as an int32_t with -1 for failure, so the size is capped where no count
  // can turn negative.
  size_ = find.size > INT32_MAX ? INT32_MAX : find.size;
  uint64_t row = platform::BrokenChainRow(handle_);
  if (row != 0) raw_.emplace(image, row, size_);
}

ImageFileSource::~ImageFileSource() {
  raw_.reset();
  if (handle_ >= 0) platform::DosClose(handle_);
}

keepsake::ByteSource ImageFileSource::Source() { return {this, Read, Seek, Size}; }

int32_t ImageFileSource::Read(void* context, void* buffer, uint32_t n) {
  auto* file = static_cast<ImageFileSource*>(context);
  if (file->offset_ >= file->size_) return 0;
  if (n > file->size_ - file->offset_) n = file->size_ - file->offset_;
  uint32_t done = file->handle_ >= 0 ? file->ReadThroughDos(static_cast<char*>(buffer), n) : 0;
  bool pastDos = file->raw_ && file->raw_->Open();
  // Bytes read before a bad sector are given as a short read; the next call starts at that sector,
  // gets nothing and fails here.
  if (file->handle_ >= 0 && !pastDos && done == 0 && n > 0) return -1;
  // Behind what DOS gives of a broken chain, the raw clusters that follow its row.
  if (pastDos && done < n) {
    int32_t got = file->raw_->ReadAt(file->offset_ + done, static_cast<char*>(buffer) + done, n - done);
    if (got < 0) return -1;
    done += static_cast<uint32_t>(got);
  }
  file->offset_ += done;
  return static_cast<int32_t>(done);
}

uint32_t ImageFileSource::ReadThroughDos(char* buffer, uint32_t n) {
  uint32_t done = 0;
  // A read that meets a sector DOS cannot read fails whole; read again sector by sector,
  // the bytes before that sector are still the file's.
  bool bySector = false;
  while (done < n) {
    uint32_t at = offset_ + done;
    // DosRead takes a 16-bit count, hence 0xFFFF. By sector, a read at 700 asks for 512 - 188 =
    // 324 bytes and so ends on the boundary at 1024.
    uint32_t ask = bySector ? std::min(n - done, kSectorBytes - at % kSectorBytes) : std::min(n - done, 0xFFFFu);
    uint16_t got = 0;
    if (platform::DosSeek(handle_, at) != 0) break;
    if (platform::DosRead(handle_, buffer + done, static_cast<uint16_t>(ask), &got) != 0) {
      if (bySector) break;
      bySector = true;
      continue;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool ImageFileSource::Seek(void* context, uint32_t offset) {
  auto* file = static_cast<ImageFileSource*>(context);
  if (offset > file->size_) return false;
  file->offset_ = offset;
  return true;
}

uint32_t ImageFileSource::Size(void* context) { return static_cast<ImageFileSource*>(context)->size_; }

}  // namespace driver
