// message_text.cpp: message texts from the module's string table.
#include "run/message_text.h"

#include <cstdio>
#include <cstring>

#include "run/events.h"
#include "run/instance.h"
#include "platform/platform.h"

namespace keepsake {

static constexpr size_t kEllipsisLength = 3;

// Module-wide, as the library is.
static uint16_t gMessageModule = 0;

void SetMessageModule(uint16_t instance) { gMessageModule = instance; }

// The string of number in the control's language, or false. A number outside the 16-bit
// range of resource numbers (a Language far from 0 and 1) is never taken modulo 65536 for
// another language's text.
static bool LoadText(host::ControlHandle control, uint16_t number, char* loaded) {
  const uint16_t id = TextNumber(number, Instance(control)->Language);
  return id != 0 && platform::LoadString(gMessageModule, id, loaded, kStringBufferSize) > 0;
}

static bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Writes value into out (room bytes, terminator included), cut in its middle with "..."
// when it is longer; the cut never splits a UTF-8 character. Returns the bytes written.
static size_t CopyCutInMiddle(const char* value, char* out, size_t room) {
  const size_t length = std::strlen(value);
  if (length < room) {
    std::memcpy(out, value, length + 1);
    return length;
  }
  const size_t keep = room - 1 - kEllipsisLength;
  size_t head = keep / 2;
  while (head > 0 && IsContinuationByte(value[head])) --head;
  size_t tailStart = length - (keep - keep / 2);
  while (tailStart < length && IsContinuationByte(value[tailStart])) ++tailStart;
  size_t at = 0;
  std::memcpy(out + at, value, head);
  at += head;
  std::memcpy(out + at, "...", kEllipsisLength);
  at += kEllipsisLength;
  std::memcpy(out + at, value + tailStart, length - tailStart + 1);
  return at + length - tailStart;
}

// text = pattern with its first token replaced by value, value cut in its middle so that
// all of the pattern's own text remains within kMessageTextSize.
static void Fill(const char* pattern, const char* token, const char* value, char* text) {
  const char* place = std::strstr(pattern, token);
  if (place == nullptr) {
    std::snprintf(text, kMessageTextSize, "%s", pattern);
    return;
  }
  const size_t before = static_cast<size_t>(place - pattern);
  const char* after = place + std::strlen(token);
  const size_t afterLength = std::strlen(after);
  // A loaded pattern has at most 99 bytes, so the value always has room of its own.
  const size_t room = kMessageTextSize - before - afterLength;
  std::memcpy(text, pattern, before);
  const size_t valueLength = CopyCutInMiddle(value, text + before, room);
  std::memcpy(text + before + valueLength, after, afterLength + 1);
}

void BuildMessageText(host::ControlHandle control, uint16_t number, char* text) {
  char loaded[kStringBufferSize];
  if (!LoadText(control, number, loaded)) {
    std::snprintf(text, kMessageTextSize, "%s", kResourceLoadError);
    return;
  }
  char digits[8];
  switch (number) {
    case kErrorWrongDiskNumber:
      std::snprintf(digits, sizeof digits, "%u",
                    unsigned{static_cast<uint16_t>(Instance(control)->WrongDiskNumber)});
      Fill(loaded, "%u", digits, text);
      break;
    case kPromptNextDisk:
      std::snprintf(digits, sizeof digits, "%u",
                    unsigned{static_cast<uint16_t>(Instance(control)->DiskNumber)});
      Fill(loaded, "%u", digits, text);
      break;
    case kErrorFileExists: {
      const host::StringHandle path = Instance(control)->FilePath;
      // The host's text is used at once, before any other host call.
      Fill(loaded, "%s", path != 0 ? host::HostStringText(path) : "", text);
      break;
    }
    default:
      std::snprintf(text, kMessageTextSize, "%s", loaded);
      break;
  }
}

}  // namespace keepsake
