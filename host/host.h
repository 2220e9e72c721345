// host.h: the numbered services that a control calls in its host (the control side).
// The application side, which loads libraries, makes forms and drives controls, is in
// application.h.
//
// Contract:
// - String handles (StringHandle) and counted-string handles (CountedString) are 32-bit
//   values of the host's own, 0 meaning none. Each stays valid until it is freed, and is
//   freed exactly once. Freeing one twice, using a freed one, or leaving one alive when its
//   form closes is a fault: a failed assertion naming the handle and where it was made
//   (the creating and freeing services take their caller's place by a defaulted argument,
//   which callers leave out).
// - A text from HostStringText or HostCountedStringText is read at once, before the next
//   host call; a text from HostLockArgument stays valid until HostUnlockArgument.
// - The instance record's address is fetched again after every host call and every event:
//   a handler may touch the control while HostFireEvent runs (the host is re-entrant).
// - Nothing here throws.
#pragma once

#include <cstdint>

#include "host/library_model.h"

namespace host {

using StringHandle = uint32_t;
using CountedString = uint32_t;

// One slot of an EventParameterBlock: the address of an Integer or Double parameter, or
// a CountedString for a String parameter. Slots are in reverse order: the last parameter
// first.
using EventSlot = uintptr_t;

// Where a service was called from: the caller's file, line and function, taken by a
// defaulted argument that callers leave out (both GCC and Clang fill these builtins in at
// the call).
struct CallerPlace {
  const char* file;
  unsigned line;
  const char* function;
  constexpr CallerPlace(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                        const char* function = __builtin_FUNCTION())
      : file(file), line(line), function(function) {}
};

// 0: registers a model of the library with the given instance handle; non-zero on success.
int32_t HostRegisterModel(uint16_t moduleInstance, const ControlModel* model);
// 1: the address of the control's instance record.
void* HostGetInstance(ControlHandle control);
// 2: the host's default processing of a message; its result is returned unchanged.
int32_t HostDefaultProc(ControlHandle control, WindowHandle window, uint16_t message,
                        uint16_t word, LongParam value);
// 3: raises event index of the control's model with its parameter block; returns after
// the application's handler (if any) has run and written back what it changed.
void HostFireEvent(ControlHandle control, uint16_t event, EventSlot* parameters);
// 6: a new string handle holding a copy of text, owned by the form (formSegment: the
// upper 16 bits of a control handle).
StringHandle HostCreateString(uint16_t formSegment, const char* text,
                              CallerPlace where = CallerPlace());
// 7
void HostFreeString(StringHandle string,
                    CallerPlace where = CallerPlace());
// 8
const char* HostStringText(StringHandle string);
// 9: the text of a string value from an ArgumentBlock.
const char* HostLockArgument(int32_t value);
// 10
void HostUnlockArgument(int32_t value);
// 20: a counted string holding a copy of length bytes (zero bytes allowed).
CountedString HostCreateCountedString(
    const void* bytes, uint16_t length,
    CallerPlace where = CallerPlace());
// 22
void HostFreeCountedString(CountedString string,
                           CallerPlace where = CallerPlace());
// 77: the address of the bytes, and their count in *length.
void* HostCountedStringData(CountedString string, uint16_t* length);
// 78: the bytes as zero-terminated text.
const char* HostCountedStringText(CountedString string);

}  // namespace host
