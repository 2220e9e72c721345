// paths.h: splitting and joining DOS paths, and the five path properties of the volume and
// of the current file.
//
// SplitPath: drive = the first two characters when the second is a colon ("A:"), else
// empty; directory = up to and including the last '\' or '/', else empty; extension = the
// last dot of the name and what follows ("SET.TAR.001" -> name "SET.TAR", ext ".001"), else
// empty; name = the rest. A dot inside the directory is never an extension. Directory,
// name and extension are each cut to 255 characters. A null path splits as an empty one.
//
// JoinPath: drive (its first character and a colon), directory (a '\' added when it ends
// in neither separator), name, extension (a '.' added in front when it lacks one); an empty
// or null piece is left out. SplitPath of a joined path gives the pieces back, with the
// separator and dot that the join added.
#pragma once

#include <cstddef>

#include "host/host.h"

namespace keepsake {

inline constexpr size_t kDrivePartSize = 3;  // 2 characters and a zero
inline constexpr size_t kPathPartSize = 256;  // 255 characters and a zero
// Room for any join of parts from SplitPath: "A:" + dir + '\' + name + '.' + ext.
inline constexpr size_t kJoinedPathSize = 2 + (kPathPartSize - 1) * 3 + 2 + 1;

struct PathParts {
  char Drive[kDrivePartSize];
  char Dir[kPathPartSize];
  char Name[kPathPartSize];
  char Ext[kPathPartSize];
};

void SplitPath(const char* path, PathParts* parts);

// Writes the joined path into path (size bytes, terminator included). Returns false, with
// path empty, when it does not fit; a buffer of kJoinedPathSize holds any join of parts of
// at most 255 characters.
bool JoinPath(const char* drive, const char* dir, const char* name, const char* ext,
              char* path, size_t size);

// True when the parts of path join back to path itself: false for a path too long, or
// with a part longer than a part holds, which the split would cut into another path.
bool PathSplitsWhole(const char* path);

// Replace FilePath, FileDrive, FileDir, FileName, FileExt (or BackupPath, BackupDrive,
// BackupDir, BackupName, BackupExt) in this order, each freed and then made anew as a host
// string: the path exactly as given, then its parts (an empty part as an empty string).
// path is split and copied before any of the old handles is freed, so it may be any text.
void SetFileProperties(host::ControlHandle control, const char* path);
void SetBackupProperties(host::ControlHandle control, const char* path);

}  // namespace keepsake
