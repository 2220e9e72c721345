// probe.h: a small control for the host's tests, class "PROBE" (default name "Probe"),
// linked into the test program. It records what the host sends it in ProbeLog.
//
// Properties (index: name, type, flags):
//   0 Name, 1 Tag, 2 Left (the host's)
//   3 Mode     integer  record read; writes reach the procedure, which acts on
//              1 fire Ask, 2 replace Status, 3 leak a string, 4 return 5, 6 fire Ask
//              and free its Text twice; then passes to the default (which stores it)
//   4 Flag     Boolean  record read and write
//   5 Colour   enumeration, bound 3, record read and write
//   6 Count    long     record read, read-only at run time, run-time only
//   7 Caption  string   record read and write (the host's handle)
//   8 Status   string   record read only (the control's handle)
//   9 Hidden   integer  record write only: nobody serves a read
//  10 Items    string array of 4: get and set messages
//  11 Numbers  integer array: get message only (element * 10; 381 from 8 on)
//  12 Limit    integer  record read and write, read-only at run time
//  13 Level    integer  get message (passed to the default, which reads the record), record
//              write
//  14 RunOnly  integer  record read and write, run-time only
//  15 Tail     integer  the record's last two bytes (RunOnly's), get and set messages,
//              both passed to the default, which reads and stores the record
// Events: 0 Ask (Number as Integer, Ratio as Double, Text as String, Cancel as Integer),
//         1 Ping (no parameters).
// Methods: AddItem records its argument block and returns 7 for the item "fail7"; Clear
// returns 0, or goes to the default when ProbeLog.passClear is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/application.h"
#include "platform/resources.h"

struct ProbeRecord;

struct ProbeMessage {
  uint16_t message;
  uint16_t word;
  int64_t value;
};

struct ProbeLog {
  std::vector<ProbeMessage> messages;
  int runtimeFlag = -1;
  int initCalls = 0;
  int termCalls = 0;
  int wepCalls = 0;
  bool passClear = false;
  // The last AddItem argument block.
  int32_t argCount = 0;
  std::string argItem;
  int32_t argIndex = 0;
  // The Ask parameters as the control found them after the event.
  int16_t number = 0;
  double ratio = 0;
  std::string text;
  int16_t cancel = 0;
  int16_t modeDuringEvent = 0;
};

extern ProbeLog probeLog;

// The probe's five entries, and its (empty) resources.
host::LibraryEntries ProbeEntries();
const platform::ModuleResources* ProbeResources();

host::Library& LoadProbe(host::Application& app);
