// model.cpp: the control's model record, its property table and the model list.
#include "control/model.h"

#include "control/events.h"
#include "control/instance.h"
#include "control/procedure.h"

namespace keepsake {

using host::PropertyInfo;

static constexpr uint32_t S = host::kTypeString;
static constexpr uint32_t I = host::kTypeInteger;
static constexpr uint32_t L = host::kTypeLong;
static constexpr uint32_t B = host::kTypeBoolean;
static constexpr uint32_t E = host::kTypeEnum;

// The flag sets, by the kind of property that carries them.
static constexpr uint32_t kWriteMessage = 0x02C00;  // Action: the write runs the control
static constexpr uint32_t kSetting = 0x12200;       // saved, stored and served by the host
static constexpr uint32_t kReadOnly = 0x03800;      // a run's output, served by the host
static constexpr uint32_t kListRead = 0x05900;      // array, reads reach the control
static constexpr uint32_t kListWrite = 0x04D00;     // array, reads and writes reach it

static constexpr char kLanguageTexts[] = "0 - English\0" "1 - German\0";

#define FIELD(name) static_cast<uint8_t>(offsetof(ControlInstance, name))

static const PropertyInfo kProperties[] = {
    {"Action", kWriteMessage | I, FIELD(Action), 0, 0, nullptr, 0},
    {"QueryOverwrite", kSetting | B, FIELD(QueryOverwrite), 0, 0, nullptr, 0},
    {"IgnoreTimestamp", kSetting | B, FIELD(IgnoreTimestamp), 0, 0, nullptr, 0},
    {"Language", kSetting | E, FIELD(Language), 0, 0, kLanguageTexts, 2},
    {"DefaultEvents", kSetting | B, FIELD(DefaultEvents), 0, 0, nullptr, 0},
    {"DiskNumber", kReadOnly | I, FIELD(DiskNumber), 0, 0, nullptr, 0},
    {"FreeSpace", kReadOnly | L, FIELD(FreeSpace), 0, 0, nullptr, 0},
    {"Result", kReadOnly | I, FIELD(Result), 0, 0, nullptr, 0},
    {"BackupStartPath", kSetting | S, FIELD(BackupStartPath), 0, 0, nullptr, 0},
    {"BackupPath", kReadOnly | S, FIELD(BackupPath), 0, 0, nullptr, 0},
    {"BackupDrive", kReadOnly | S, FIELD(BackupDrive), 0, 0, nullptr, 0},
    {"BackupDir", kReadOnly | S, FIELD(BackupDir), 0, 0, nullptr, 0},
    {"BackupName", kReadOnly | S, FIELD(BackupName), 0, 0, nullptr, 0},
    {"BackupExt", kReadOnly | S, FIELD(BackupExt), 0, 0, nullptr, 0},
    {"BackupDate", kReadOnly | S, FIELD(BackupDate), 0, 0, nullptr, 0},
    {"BackupTime", kReadOnly | S, FIELD(BackupTime), 0, 0, nullptr, 0},
    {"BackupSize", kReadOnly | L, FIELD(BackupSize), 0, 0, nullptr, 0},
    {"BackupRead", kReadOnly | L, FIELD(BackupRead), 0, 0, nullptr, 0},
    {"BackupWritten", kReadOnly | L, FIELD(BackupWritten), 0, 0, nullptr, 0},
    {"FilePath", kReadOnly | S, FIELD(FilePath), 0, 0, nullptr, 0},
    {"FileDrive", kReadOnly | S, FIELD(FileDrive), 0, 0, nullptr, 0},
    {"FileDir", kReadOnly | S, FIELD(FileDir), 0, 0, nullptr, 0},
    {"FileName", kReadOnly | S, FIELD(FileName), 0, 0, nullptr, 0},
    {"FileExt", kReadOnly | S, FIELD(FileExt), 0, 0, nullptr, 0},
    {"FileDate", kReadOnly | S, FIELD(FileDate), 0, 0, nullptr, 0},
    {"FileTime", kReadOnly | S, FIELD(FileTime), 0, 0, nullptr, 0},
    {"FileAttr", kReadOnly | I, FIELD(FileAttr), 0, 0, nullptr, 0},
    {"FileSize", kReadOnly | L, FIELD(FileSize), 0, 0, nullptr, 0},
    {"FileRead", kReadOnly | L, FIELD(FileRead), 0, 0, nullptr, 0},
    {"FileWritten", kReadOnly | L, FIELD(FileWritten), 0, 0, nullptr, 0},
    {"FileNums", kReadOnly | I, FIELD(FileNums), 0, 0, nullptr, 0},
    {"FileListCount", kReadOnly | I, FIELD(FileListCount), 0, 0, nullptr, 0},
    {"FileListIndex", kReadOnly | I, FIELD(FileListIndex), 0, 0, nullptr, 0},
    {"SelectedFiles", kReadOnly | I, FIELD(SelectedFiles), 0, 0, nullptr, 0},
    {"WrongDiskNumber", kReadOnly | I, FIELD(WrongDiskNumber), 0, 0, nullptr, 0},
    {"FileListPath", kListRead | S, 0, 0, 0, nullptr, 0},
    {"FileListDate", kListRead | S, 0, 0, 0, nullptr, 0},
    {"FileListTime", kListRead | S, 0, 0, 0, nullptr, 0},
    {"FileListSize", kListRead | L, 0, 0, 0, nullptr, 0},
    {"FileListAttribut", kListRead | I, 0, 0, 0, nullptr, 0},
    {"FileListCompressedSize", kListRead | L, 0, 0, 0, nullptr, 0},
    {"FileListDiskNumber", kListRead | I, 0, 0, 0, nullptr, 0},
    {"FileListRestore", kListWrite | B, 0, 0, 0, nullptr, 0},
};

#undef FIELD

static_assert(sizeof kProperties / sizeof kProperties[0] == kPropertyCount - 6);

#define P(n) reinterpret_cast<host::PropertyListEntry>(&kProperties[n])

const host::PropertyListEntry kPropertyList[kPropertyCount + 1] = {
    host::kStdName, host::kStdIndex, host::kStdParent, host::kStdTag, host::kStdLeft,
    host::kStdTop,  P(0),  P(1),  P(2),  P(3),  P(4),  P(5),  P(6),  P(7),  P(8),  P(9),
    P(10), P(11), P(12), P(13), P(14), P(15), P(16), P(17), P(18), P(19), P(20), P(21),
    P(22), P(23), P(24), P(25), P(26), P(27), P(28), P(29), P(30), P(31), P(32), P(33),
    P(34), P(35), P(36), P(37), P(38), P(39), P(40), P(41), P(42), 0,
};

#undef P

const host::ControlModel kControlModel = {
    0x0300,                   // model version
    0x000000B0,               // model flags
    KEEPSAKECTLPROC,          // control procedure
    3,                        // redraw on vertical and horizontal resizing
    0x40800000,               // child window with a thin border
    sizeof(ControlInstance),  // 298
    102,                      // bitmap
    "Backup",
    "KEEPSAKE",
    nullptr,
    kPropertyList,
    kEventList,
    6,  // default property: Action
    3,  // default event: Progress
    6,  // value property: Action
    3100,
};

static const host::ControlModel* const kModels[] = {&kControlModel, nullptr};

const host::ModelInfo kModelInfo = {0x0300, kModels};

}  // namespace keepsake
