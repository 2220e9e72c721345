// modules.cpp: modules as shared objects or in-process tables, and their string resources.
#include <dlfcn.h>

#include <cstring>

#include "platform/state.h"

namespace platform {

// Maps 16-bit instances to modules, which are either shared objects opened with dlopen or tables
// registered in-process. Symbols are looked up in the shared object first and then in the table's
// exports, while strings and bitmaps come from the table alone. References count the loads of an
// instance, and each load of a shared object is matched by one dlclose, whether through
// FreeLibrary or FreeAllModules.
static Module* FindModule(uint16_t instance) {
  auto found = Current().modules.find(instance);
  return found == Current().modules.end() ? nullptr : &found->second;
}

uint16_t LoadLibrary(const char* path) {
  if (Enter(Service::LoadLibrary)) return 0;
  if (!path) return 0;
  // RTLD_NOW makes unresolved symbols fail the load here, not at a later call. Opening a library
  // that is already open gives the same handle again, which the loop below uses to find its
  // instance.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return 0;
  MachineState& state = Current();
  for (auto& [instance, module] : state.modules) {
    if (module.library == library) {
      ++module.references;  // each load keeps its own reference of the dynamic linker too
      return instance;
    }
  }
  uint16_t instance = FreshHandle(state.nextModule, state.modules);
  if (!instance) {
    // The library has no entry in the table yet, so its reference must be given back here.
    dlclose(library);
    return 0;
  }
  Module module;
  module.library = library;
  using Entry = const ModuleResources* (*)();
  // The entry symbol is optional: without it table stays null, and string and bitmap lookups find
  // nothing.
  if (auto entry = reinterpret_cast<Entry>(dlsym(library, kModuleResourcesEntry)))
    module.table = entry();
  module.references = 1;
  state.modules[instance] = module;
  return instance;
}

uint16_t RegisterModule(const ModuleResources* table) {
  if (!table) return 0;
  MachineState& state = Current();
  uint16_t instance = FreshHandle(state.nextModule, state.modules);
  // Only the pointer is kept, so the table has to outlive the registration.
  if (instance) state.modules[instance] = Module{nullptr, table, 1};
  return instance;
}

void* GetProcAddress(uint16_t instance, const char* name) {
  if (Enter(Service::GetProcAddress)) return nullptr;
  Module* module = FindModule(instance);
  if (!module || !name) return nullptr;
  if (module->library)
    if (void* address = dlsym(module->library, name)) return address;
  if (module->table)
    for (size_t i = 0; i < module->table->exportCount; ++i)
      if (std::strcmp(module->table->exports[i].name, name) == 0)
        return module->table->exports[i].address;
  return nullptr;
}

void FreeLibrary(uint16_t instance) {
  // The result is ignored: the call is counted and its hook runs, but an injected error does not
  // stop the release.
  Enter(Service::FreeLibrary);
  Module* module = FindModule(instance);
  if (!module) return;
  if (module->library) dlclose(module->library);
  // After two loads the first call leaves references at 1 and the instance valid; the second
  // erases it.
  if (--module->references == 0) Current().modules.erase(instance);
}

void FreeAllModules(MachineState& state) {
  for (auto& [instance, module] : state.modules)
    for (; module.library && module.references > 0; --module.references) dlclose(module.library);
  state.modules.clear();
}

// The string resource id of instance, or nullptr.
static const char* FindString(uint16_t instance, uint16_t id) {
  Module* module = FindModule(instance);
  if (!module || !module->table) return nullptr;
  for (size_t i = 0; i < module->table->stringCount; ++i)
    if (module->table->strings[i].id == id) return module->table->strings[i].text;
  return nullptr;
}

int LoadString(uint16_t instance, uint16_t id, char* buffer, int size) {
  if (Enter(Service::LoadString)) return 0;
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  const char* text = FindString(instance, id);
  if (!text) return 0;
  size_t length = std::strlen(text);
  size_t room = static_cast<size_t>(size) - 1;
  // text[length] is the first byte dropped. With size 4 and "geöffnet", room is 3 and text[3] is
  // the second byte of ö, so length falls to 2 and the buffer gets "ge".
  if (length > room) {
    length = room;
    // Back up to the start of a UTF-8 character, so none is split.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// Exposed for the paint code: the bitmap resource id of instance.
bool FindBitmapResource(uint16_t instance, uint16_t id, const unsigned char** bytes, size_t* size) {
  Module* module = FindModule(instance);
  if (!module || !module->table) return false;
  for (size_t i = 0; i < module->table->bitmapCount; ++i) {
    if (module->table->bitmaps[i].id == id) {
      *bytes = module->table->bitmaps[i].bytes;
      *size = module->table->bitmaps[i].size;
      return true;
    }
  }
  return false;
}

}  // namespace platform
