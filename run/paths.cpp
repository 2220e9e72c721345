// paths.cpp: DOS path splitting and joining, and the path properties of the record.
#include "run/paths.h"

#include <cstring>

#include "run/instance.h"

namespace keepsake {

// Copies at most length characters of text (and a zero) into a part of kPathPartSize.
static void CopyPart(char* part, const char* text, size_t length) {
  // A longer piece is cut here without a sign to the caller; PathSplitsWhole finds such a cut by
  // joining the parts again and comparing.
  if (length > kPathPartSize - 1) length = kPathPartSize - 1;
  std::memcpy(part, text, length);
  part[length] = '\0';
}

void SplitPath(const char* path, PathParts* parts) {
  if (path == nullptr) path = "";
  const char* rest = path;
  // Testing path[0] first keeps path[1] from being read past the terminator of an empty path.
  if (path[0] != '\0' && path[1] == ':') {
    parts->Drive[0] = path[0];
    parts->Drive[1] = ':';
    parts->Drive[2] = '\0';
    rest = path + 2;
  } else {
    parts->Drive[0] = '\0';
  }

  const char* name = rest;
  // name ends up just behind the last separator: "A:\SETS\JAN.1\LIST" gives Dir "\SETS\JAN.1\" and
  // leaves "LIST". Without a separator name stays at rest and Dir gets length 0.
  for (const char* p = rest; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  CopyPart(parts->Dir, rest, static_cast<size_t>(name - rest));

  const char* dot = std::strrchr(name, '.');
  const char* end = name + std::strlen(name);
  // With no dot, Ext becomes the empty text at end and Name takes everything. A leading dot counts
  // too: ".CFG" gives an empty Name and Ext ".CFG".
  if (dot == nullptr) dot = end;
  CopyPart(parts->Name, name, static_cast<size_t>(dot - name));
  CopyPart(parts->Ext, dot, static_cast<size_t>(end - dot));
}

static bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Appends length bytes of text at *at; false when they and a terminator do not fit.
static bool Append(char* path, size_t size, size_t* at, const char* text, size_t length) {
  // *at stays below size, so the subtraction cannot wrap. With size 4 and *at 2, one character
  // fits; two are refused, since the terminator would have no place.
  if (length >= size - *at) return false;
  std::memcpy(path + *at, text, length);
  *at += length;
  path[*at] = '\0';
  return true;
}

bool JoinPath(const char* drive, const char* dir, const char* name, const char* ext,
              char* path, size_t size) {
  if (size == 0) return false;
  path[0] = '\0';
  size_t at = 0;
  bool fits = true;
  if (!IsEmpty(drive)) {
    const char letter[2] = {drive[0], ':'};
    fits = Append(path, size, &at, letter, 2);
  }
  if (fits && !IsEmpty(dir)) {
    const size_t length = std::strlen(dir);
    fits = Append(path, size, &at, dir, length);
    const char last = dir[length - 1];
    if (fits && last != '\\' && last != '/') fits = Append(path, size, &at, "\\", 1);
  }
  if (fits && !IsEmpty(name)) fits = Append(path, size, &at, name, std::strlen(name));
  if (fits && !IsEmpty(ext)) {
    if (ext[0] != '.') fits = Append(path, size, &at, ".", 1);
    if (fits) fits = Append(path, size, &at, ext, std::strlen(ext));
  }
  // Earlier pieces may already stand in the buffer when a later one does not fit; they are
  // dropped, so no partial path is left.
  if (!fits) path[0] = '\0';
  return fits;
}

// The five path fields, path first, in the order in which they are replaced.
struct PathFields {
  size_t Path, Drive, Dir, Name, Ext;
};

static void SetPathProperties(host::ControlHandle control, const char* path,
                              const PathFields& fields) {
  PathParts parts;
  SplitPath(path, &parts);
  // Only offsets are carried between the replacements, because SetStringProperty makes host calls
  // and looks the record up again each time.
  SetStringProperty(control, fields.Path, path);
  SetStringProperty(control, fields.Drive, parts.Drive);
  SetStringProperty(control, fields.Dir, parts.Dir);
  SetStringProperty(control, fields.Name, parts.Name);
  SetStringProperty(control, fields.Ext, parts.Ext);
}

void SetFileProperties(host::ControlHandle control, const char* path) {
  SetPathProperties(control, path,
                    {offsetof(ControlInstance, FilePath), offsetof(ControlInstance, FileDrive),
                     offsetof(ControlInstance, FileDir), offsetof(ControlInstance, FileName),
                     offsetof(ControlInstance, FileExt)});
}

void SetBackupProperties(host::ControlHandle control, const char* path) {
  SetPathProperties(control, path,
                    {offsetof(ControlInstance, BackupPath),
                     offsetof(ControlInstance, BackupDrive), offsetof(ControlInstance, BackupDir),
                     offsetof(ControlInstance, BackupName), offsetof(ControlInstance, BackupExt)});
}

bool PathSplitsWhole(const char* path) {
  PathParts parts;
  SplitPath(path, &parts);
  char joined[kJoinedPathSize];
  // Parts from SplitPath bring their own separator and dot, so the join adds none, and at most 2 +
  // 3 * 255 = 767 characters go into the 770 bytes. The texts therefore differ only when CopyPart
  // has cut a part.
  return JoinPath(parts.Drive, parts.Dir, parts.Name, parts.Ext, joined, sizeof joined) &&
         std::strcmp(joined, path) == 0;
}

}  // namespace keepsake
