// state.h: the insides of a machine, shared by the platform's own files only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/media/medium.h"
#include "platform/platform.h"

namespace platform {

struct Drive {
  enum Kind { kNone, kFixed, kRemovable } kind = kNone;
  std::shared_ptr<Medium> medium;  // null: a removable drive without a disk
  std::string currentDirectory = "\\";
};

struct MemoryBlock {
  std::vector<unsigned char> bytes;
  uint32_t locks = 0;
};

struct Module {
  void* library = nullptr;  // dlopen handle; null for a registered table
  const ModuleResources* table = nullptr;
  uint32_t references = 0;
};

struct Bitmap {
  Surface pixels;
  uint16_t selectedInto = 0;
};

struct DeviceContext {
  uint16_t window = 0;  // a window's paint DC
  uint16_t bitmap = 0;  // a memory DC's selected bitmap
  bool memory = false;
};

struct Window {
  WindowSpec shape;
  Surface surface;
};

struct Fault {
  uint64_t at = 0;
  bool onward = false;
  uint16_t error = 0;
};

struct WriteCut {
  uint16_t bytes = 0;
  uint16_t error = 0;
};

struct ServiceFaults {
  uint64_t calls = 0;
  std::optional<Fault> fault;
  std::map<uint64_t, std::function<void()>> hooks;
};

// The cores of the host, at least 1.
unsigned CoreCount();

struct MachineState {
  std::array<Drive, 26> drives;
  char currentDrive = 0;

  uint16_t handleLimit = 20;
  std::map<int16_t, OpenFile> files;

  unsigned threads = CoreCount();

  uint32_t nextSearch = 1;
  std::map<uint32_t, Search> searches;

  uint16_t nextMemory = 1;
  std::map<uint16_t, MemoryBlock> memory;

  uint16_t nextModule = 1;
  std::map<uint16_t, Module> modules;

  uint16_t nextObject = 1;
  std::map<uint16_t, Bitmap> bitmaps;
  std::map<uint16_t, DeviceContext> contexts;

  uint16_t nextWindow = 1;
  std::map<uint16_t, Window> windows;

  bool clockFixed = false;
  int64_t clockMilliseconds = 0;

  MessageBoxHandler messageBox;

  std::array<ServiceFaults, kServiceCount> services;
  std::map<uint64_t, WriteCut> writeCuts;
  uint64_t imageWrites = 0;
  std::map<uint64_t, std::function<void()>> imageWriteHooks;

  ~MachineState();
};

// The machine the services act on: the installed one or the built-in one.
MachineState& Current();

// Counts a call of service, runs its hook, and gives the injected error if this call fails.
std::optional<uint16_t> Enter(Service service);
// Counts a write into an image file that has reached it, and runs its hook.
void ImageWritten();

// A fresh 16-bit handle that is not a key of used (never 0), or 0 when all are taken.
template <typename Map>
uint16_t FreshHandle(uint16_t& next, const Map& used) {
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    uint16_t candidate = next;
    next = static_cast<uint16_t>(next == 0xFFFF ? 1 : next + 1);
    if (candidate != 0 && used.find(candidate) == used.end()) return candidate;
  }
  return 0;
}

// Clock and DOS packed times (clock.cpp).
int64_t NowMilliseconds();
void PackDosDateTime(int64_t secondsSince1970, uint16_t* date, uint16_t* time);

// The bytes of bitmap resource id of instance (modules.cpp).
bool FindBitmapResource(uint16_t instance, uint16_t id, const unsigned char** bytes, size_t* size);
// Decodes a .BMP file of 4 or 24 bits per pixel, uncompressed (bitmaps.cpp).
bool DecodeBmp(const unsigned char* bytes, size_t size, Surface* pixels);

// A GDI handle used by neither a bitmap nor a device context, or 0 (painting.cpp).
uint16_t FreshObjectHandle(MachineState& state);

// Releases what a machine's tables hold (files, modules); called when it goes away.
void CloseAllFiles(MachineState& state);
void FreeAllModules(MachineState& state);

}  // namespace platform
