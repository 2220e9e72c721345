// strings.cpp: string and counted-string handles, their misuse and their counts per form.
#include "host/strings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/application.h"

namespace host {
namespace {

// Keeps one process-wide table of string and counted-string handles and reports their misuse.
// NewHandle adds an entry and raises the live count of its segment, Use checks an entry before its
// text is read, and Release lowers the count and buries the entry. CloseSegment reports and buries
// whatever a closing form still has alive. Reports go through Fault, which aborts unless a hook is
// set; a hook may return, so code after a report must still leave the table consistent. Nothing
// here takes a lock, so calls must not overlap between threads.
FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

// Starting above 0 leaves handle 0 free to mean no string.
constexpr uint32_t kFirstHandle = 0x00010001;
// Freed handles are remembered, so that a second free or a late use can say where the handle
// was made and freed; beyond this many the oldest are forgotten, which keeps the table of a
// long run bounded. A forgotten handle is still told from one that was never made.
constexpr size_t kRememberedFrees = size_t{1} << 12;

struct Table {
  uint32_t next = kFirstHandle;
  std::unordered_map<uint32_t, detail::Entry> entries;  // nodes stay put: texts are stable
  std::unordered_map<uint64_t, size_t> live;            // (segment, kind) -> count
  std::deque<uint32_t> freed;                           // remembered freed handles, oldest first
};

Table& TheTable() {
  static Table table;
  return table;
}

uint64_t Key(uint16_t segment, detail::Kind kind) {
  // The kind fills the low 8 bits and the segment the bits above, so two pairs cannot share a key:
  // segment 0x0012 with a kind of value 1 gives 0x1201.
  return (uint64_t{segment} << 8) | static_cast<uint8_t>(kind);
}

const char* KindName(detail::Kind kind) {
  return kind == detail::Kind::String ? "string handle" : "counted-string handle";
}

std::string Place(const CallerPlace& where) {
  return std::string(where.file) + ":" + std::to_string(where.line) + " (" + where.function +
         ")";
}

// Works for freed entries too, since burying drops only the text and keeps the kind, the places
// and the note. A note marks a handle that the host made.
std::string Describe(uint32_t handle, const detail::Entry& entry) {
  char name[16];
  std::snprintf(name, sizeof name, "0x%08" PRIX32, handle);
  std::string text = std::string(KindName(entry.kind)) + " " + name + " made ";
  text += entry.note.empty() ? "at " + Place(entry.made) : "by the host for " + entry.note;
  if (!entry.alive) text += ", freed at " + Place(entry.freed);
  return text;
}

void Unknown(uint32_t handle, detail::Kind kind, const char* use) {
  // Handles are given out in rising order, so a missing one below next must once have existed.
  // With next at 0x00010005, a missing 0x00010002 was freed and 0x00010005 was never made.
  bool forgotten = handle >= kFirstHandle && handle < TheTable().next;
  char text[128];
  std::snprintf(text, sizeof text, "host: %s: %s 0x%08" PRIX32 " %s", use, KindName(kind),
                handle, forgotten ? "was freed long ago" : "was never made");
  detail::Fault(text);
}

// Marks the entry freed at place and remembers it among the freed.
void Bury(Table& table, uint32_t handle, detail::Entry& entry, const CallerPlace& at) {
  entry.alive = false;
  entry.freed = at;
  // The text's memory is given up at once; the rest of the entry stays for later reports.
  entry.bytes = std::string();
  table.freed.push_back(handle);
  // One entry was added, so removing one restores the limit: the 4097th free forgets the first.
  // The entry just buried is at the back, and the caller's reference to it stays valid.
  if (table.freed.size() > kRememberedFrees) {
    table.entries.erase(table.freed.front());
    table.freed.pop_front();
  }
}

}  // namespace

// Returns the hook that was set before, so that a caller can put it back.
FaultHook SetFaultHook(FaultHook hook) { return std::exchange(Hook(), std::move(hook)); }

namespace detail {

void Fault(const std::string& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

uint32_t NewHandle(Kind kind, Owner owner, uint16_t segment, std::string bytes,
                   CallerPlace made, std::string note) {
  Table& table = TheTable();
  // A freed number is not given back, so a stale handle finds its own buried entry or nothing, and
  // not a newer string, as long as the 32 bits have not run out.
  uint32_t handle = table.next++;
  table.entries.emplace(handle, Entry{kind, owner, true, segment, 0, std::move(bytes), made,
                                      std::move(note), {}});
  ++table.live[Key(segment, kind)];
  return handle;
}

Entry* Use(uint32_t handle, Kind kind, const char* use) {
  Table& table = TheTable();
  auto found = table.entries.find(handle);
  if (found == table.entries.end()) {
    Unknown(handle, kind, use);
    return nullptr;
  }
  Entry& entry = found->second;
  if (entry.kind != kind) {
    Fault(std::string("host: ") + use + " given a " + Describe(handle, entry));
    return nullptr;
  }
  if (!entry.alive) {
    Fault(std::string("host: ") + use + " used a freed " + Describe(handle, entry));
    return nullptr;
  }
  return &entry;
}

// Tests for an unknown handle, a wrong kind, an earlier free and a wrong owner, in that order; a
// failed test leaves the entry as it was. The owner rule is one-sided: a control may not free the
// host's strings, but the host may free a control's.
void Release(uint32_t handle, Kind kind, Owner by, CallerPlace at) {
  Table& table = TheTable();
  auto found = table.entries.find(handle);
  if (found == table.entries.end()) {
    Unknown(handle, kind, "free");
    return;
  }
  Entry& entry = found->second;
  if (entry.kind != kind) {
    Fault("host: free at " + Place(at) + " given a " + Describe(handle, entry));
  } else if (!entry.alive) {
    Fault("host: " + Describe(handle, entry) + ", freed again at " + Place(at));
  } else if (entry.owner == Owner::Host && by == Owner::Control) {
    Fault("host: the control freed the host's own " + Describe(handle, entry) + " at " +
          Place(at));
  } else {
    --table.live[Key(entry.segment, kind)];
    Bury(table, handle, entry, at);
  }
}

// Answers without reporting, and a forgotten handle counts as dead, so StoreString can ask about
// an old handle that is already gone.
bool IsAlive(uint32_t handle) {
  auto found = TheTable().entries.find(handle);
  return found != TheTable().entries.end() && found->second.alive;
}

size_t Live(uint16_t segment, Kind kind) {
  Table& table = TheTable();
  // Looks the key up with find because indexing would add an empty count for each segment asked
  // about.
  auto found = table.live.find(Key(segment, kind));
  return found == table.live.end() ? 0 : found->second;
}

// Counts all entries in the table, live ones as well as remembered freed ones.
size_t Remembered() { return TheTable().entries.size(); }

size_t CloseSegment(uint16_t segment, const std::string& formName) {
  Table& table = TheTable();
  size_t leaked = Live(segment, Kind::String) + Live(segment, Kind::Counted);
  // The counts spare a form without leaks the walk through the whole table.
  if (leaked == 0) return 0;
  // The handles are collected first because Bury may erase an old entry, which must not happen
  // while the loop is walking the same map.
  std::vector<uint32_t> leaks;
  for (const auto& [handle, entry] : table.entries)
    if (entry.alive && entry.segment == segment) leaks.push_back(handle);
  for (uint32_t handle : leaks) {
    detail::Entry& entry = table.entries.at(handle);
    Fault("host: " + Describe(handle, entry) + " is still alive when form " + formName +
          " closes");
    Bury(table, handle, entry, CallerPlace());
  }
  // Bury does not touch the counts, so they are cleared here; the result was summed before that.
  table.live[Key(segment, Kind::String)] = 0;
  table.live[Key(segment, Kind::Counted)] = 0;
  return leaked;
}

}  // namespace detail
}  // namespace host
