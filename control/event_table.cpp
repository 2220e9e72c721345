// event_table.cpp: the control's eight events as the model lists them.
#include "control/model.h"

namespace keepsake {

// Describes the events to the host as constant data: type codes and parameter text feed the rows
// of kEvents, and kEventList holds the rows' addresses for the model. Events are fired by index,
// so a row's position must equal its kEvent constant.
static constexpr uint16_t I = host::kParamInteger;
static constexpr uint16_t D = host::kParamDouble;
static constexpr uint16_t S = host::kParamString;

static constexpr uint16_t kErrorQueryTypes[] = {I, S, I, I};
// CheckUser and GetUser share this array and kUserText, so a change here alters both events.
static constexpr uint16_t kUserTypes[] = {I, I, D, D, S, S, S, S, I};
static constexpr uint16_t kCancelTypes[] = {I};
static constexpr uint16_t kNextDiskTypes[] = {I, I};
static constexpr uint16_t kDestinationTypes[] = {S, I, I};

static constexpr char kUserText[] =
    "Int1 as Integer, Int2 as Integer, Double1 as Double, Double2 as Double, Str1 as String, "
    "Str2 as String, Str3 as String, Str4 as String, Cancel as Integer";
static constexpr char kCancelText[] = "Cancel as Integer";

// Each parameter takes two words whatever its type, so nine parameters give 18 even with two
// Doubles among them. Type codes and text follow the declared order.
const host::EventInfo kEvents[kEventCount] = {
    {"ErrorQuery", 4, 8, kErrorQueryTypes,
     "ErrIndex as Integer, ErrMsg as String, DosError as Integer, MsgBoxChoice as Integer", 0},
    {"CheckUser", 9, 18, kUserTypes, kUserText, 0},
    {"GetUser", 9, 18, kUserTypes, kUserText, 0},
    {"Progress", 1, 2, kCancelTypes, kCancelText, 0},
    {"GetNextDisk", 2, 4, kNextDiskTypes, "DiskNumber as Integer, Cancel as Integer", 0},
    {"GetLastDisk", 1, 2, kCancelTypes, kCancelText, 0},
    {"GetDestination", 3, 6, kDestinationTypes,
     "Path as String, Skip as Integer, Cancel as Integer", 0},
    {"EditRestoreList", 1, 2, kCancelTypes, kCancelText, 0},
};

const host::EventInfo* const kEventList[kEventCount + 1] = {
    &kEvents[0], &kEvents[1], &kEvents[2], &kEvents[3], &kEvents[4],
    &kEvents[5], &kEvents[6], &kEvents[7], nullptr,
};

}  // namespace keepsake
