// resources.h: what a module offers to the resource services (LoadString, LoadBitmap) and,
// for a module linked into the program, to GetProcAddress.
//
// A shared object loaded with LoadLibrary exports
//   extern "C" const platform::ModuleResources* ModuleResources();
// (name kModuleResourcesEntry); a library linked into the program hands the same table to
// RegisterModule (machine.h). The tables must outlive the module's use: static data.
//
// - Strings: UTF-8 text, zero-terminated, by number; numbers need not be sorted, the first of
//   a duplicated number wins.
// - Bitmaps: the bytes of a .BMP file (file header included). LoadBitmap decodes 4-bit
//   (16-colour, palette) and 24-bit uncompressed files, bottom-up or top-down; anything
//   else (other depths, compression, truncated data) gives no bitmap.
// - Exports: name to address, for modules registered in-process (a loaded shared object is
//   searched with the dynamic linker first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct StringResource {
  uint16_t id;
  const char* text;
};

struct BitmapResource {
  uint16_t id;
  const unsigned char* bytes;
  size_t size;
};

struct ModuleExport {
  const char* name;
  void* address;
};

struct ModuleResources {
  const StringResource* strings;
  size_t stringCount;
  const BitmapResource* bitmaps;
  size_t bitmapCount;
  const ModuleExport* exports;
  size_t exportCount;
};

inline constexpr char kModuleResourcesEntry[] = "ModuleResources";

}  // namespace platform
