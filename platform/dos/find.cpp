// find.cpp: directory search by DOS wildcard pattern and attribute mask, over the medium's
// own search: the searches kept, their finds given one by one.
#include <algorithm>

#include "platform/state.h"

namespace platform {

static constexpr size_t kMaxSearches = 64;

static uint16_t Deliver(Search& search, FindData* find) {
  if (!StillThere(search.letter, search.medium)) return kErrNotReady;
  if (search.next >= search.entries.size()) return kErrNoMoreFiles;
  const FoundEntry& entry = search.entries[search.next++];
  // A size DOS cannot hold is refused rather than cut; the search goes on after it.
  if (entry.size > kLargestDosFile) return kErrAccessDenied;
  find->attributes = entry.attributes;
  find->date = entry.date;
  find->time = entry.time;
  find->size = static_cast<uint32_t>(entry.size);
  size_t length = std::min(entry.name.size(), sizeof find->name - 1);
  entry.name.copy(find->name, length);
  find->name[length] = '\0';
  return 0;
}

static void Finish(uint32_t id) { Current().searches.erase(id); }

// Keeps the search and gives its first find.
static uint16_t Begin(Search search, FindData* find) {
  MachineState& state = Current();
  while (state.searches.size() >= kMaxSearches) state.searches.erase(state.searches.begin());
  uint32_t id = state.nextSearch++;
  if (state.nextSearch == 0) state.nextSearch = 1;
  Search& kept = state.searches[id] = std::move(search);
  find->search = id;
  uint16_t result = Deliver(kept, find);
  if (result == kErrNoMoreFiles || result == kErrNotReady) Finish(id);
  return result;
}

uint16_t DosFindFirst(const char* pattern, uint8_t mask, FindData* find) {
  if (auto error = Enter(Service::FindFirst)) return *error;
  std::shared_ptr<Medium> medium;
  if (uint16_t error = MediumOfPath(pattern, &medium)) return error;
  Search search;
  if (uint16_t error = medium->methods->find(pattern, mask, &search)) return error;
  return Begin(std::move(search), find);
}

uint16_t DosFindNext(FindData* find) {
  if (auto error = Enter(Service::FindNext)) return *error;
  auto found = Current().searches.find(find->search);
  if (found == Current().searches.end()) return kErrNoMoreFiles;
  uint16_t result = Deliver(found->second, find);
  if (result == kErrNoMoreFiles) Finish(find->search);
  return result;
}

}  // namespace platform
