// strings.h: the host's table of string and counted-string handles (inside the host only).
//
// Handles are never reused within a process, so a freed one stays known (the latest 4096
// freed in full, older ones by number only) and a second free or a later use is told apart
// from a handle that never existed. Each entry counts for the
// form (segment) it was made for; segment 0 holds counted strings made outside any form.
// Every misuse goes to Fault, which calls the installed hook or prints and aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include "host/host.h"
#include <string>

namespace host::detail {

enum class Kind : uint8_t { String, Counted };
enum class Owner : uint8_t { Control, Host };

struct Entry {
  Kind kind;
  Owner owner;
  bool alive;
  uint16_t segment;
  uint16_t locks;  // HostLockArgument calls not yet unlocked
  std::string bytes;
  CallerPlace made;
  std::string note;  // who made it, when the host did
  CallerPlace freed;
};

void Fault(const std::string& text);

uint32_t NewHandle(Kind kind, Owner owner, uint16_t segment, std::string bytes,
                   CallerPlace made, std::string note = "");
// The live entry of handle, or nullptr after reporting the fault (use names the service).
Entry* Use(uint32_t handle, Kind kind, const char* use);
// Frees handle; by says who frees it (the control must not free the host's own handles).
void Release(uint32_t handle, Kind kind, Owner by, CallerPlace at);

bool IsAlive(uint32_t handle);
size_t Live(uint16_t segment, Kind kind);
// Entries the table holds, live and remembered freed ones.
size_t Remembered();
// Reports every handle of segment still alive as a fault, frees it, and gives their count.
size_t CloseSegment(uint16_t segment, const std::string& formName);

}  // namespace host::detail
