// session_id.cpp: the identifier that ties the volumes of one set together.
#include <cstdint>

#include "backup/backup.h"

namespace keepsake {

// Linear congruential generator with the constants of the Microsoft C runtime's rand()
// (multiplier 214013, increment 2531011, modulo 2^32); a draw is bits 16 to 30 of the
// new state, 0 to 32767.
static uint32_t Draw(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return (*state >> 16) & 0x7FFFu;
}

int32_t NewSessionId(uint32_t seconds) {
  uint32_t state = seconds & 0xFFFFu;
  uint32_t r1 = Draw(&state);
  uint32_t r2 = Draw(&state);
  return static_cast<int16_t>(static_cast<uint16_t>(r1 * r2));
}

}  // namespace keepsake
