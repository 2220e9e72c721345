// restore_sets.h: backup sets for the restore tests, made by the control's own backup through
// the rig, and the checks an application makes on what a restore left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/rig/rig.h"

namespace restore_test {

// One source file: a DOS path on C:, its bytes, and the DOS date and time it is given
// before the backup (so a restored stamp can only come from the set).
struct SourceFile {
  std::string path;
  std::string bytes;
  uint16_t date = 0;
  uint16_t time = 0;
};

// C:\SRC\<name> of size bytes of kind; seed also picks its date (2001 to 2004) and time.
SourceFile Source(const std::string& name, size_t size, rig::Content kind, uint32_t seed);

// Writes and stamps the files, backs them up (Action 1, BackupStartPath A:\SET.DAT, every
// disk prompt answered with the disk it names), checks Result -1, then deletes the
// sources, keeping their folders. Returns the catalogue's CompressedSize of each file.
std::vector<int32_t> BackUp(rig::Rig& rig, const std::vector<SourceFile>& files);

// Writes and stamps the files on C: (no backup).
void WriteSources(rig::Rig& rig, const std::vector<SourceFile>& files);

// Deletes the files at the sources' paths that a restore made.
void DeleteTargets(rig::Rig& rig, const std::vector<SourceFile>& files);

// The DOS date and time of a file by a directory search; false when there is none.
bool DosStamp(const std::string& dosPath, uint16_t* date, uint16_t* time);

// The restored file at the source's path holds its bytes and, when stamped, its date and
// time.
void ExpectRestored(rig::Rig& rig, const SourceFile& file, bool stamped = true);

// Stored paths of the files the run finished, from its GetDestination events: every file
// met but the last, and the last too when Result is -1.
std::vector<std::string> FinishedFiles(rig::Rig& rig);

// ErrIndex of every ErrorQuery so far, in order.
std::vector<int> Errors(const rig::Rig& rig);

// DiskNumber of every GetNextDisk so far, with 0 for each GetLastDisk, in order.
std::vector<int> Prompts(const rig::Rig& rig);

// After a run: no DOS file open, no counted string alive, and once the file list is
// cleared no memory block held.
void ExpectNothingLeft(rig::Rig& rig);

// Blocks of a file of size bytes.
int32_t Blocks(size_t size);

// BackupRead of the pieces of a file: its CompressedSize without the length words and
// the end-of-file marker.
int32_t PieceBytesRead(size_t size, int32_t compressedSize);

// The two files of the committed fixture set (fixtures/README.md), made without the rig's
// generator so that the fixtures stay valid whatever it becomes: C:\SRC\A.TXT, 600 bytes
// of text lines, and C:\SRC\B.BIN, 3000 pseudo-random bytes.
std::vector<SourceFile> FixtureFiles();

// The bytes of a committed fixture volume (empty when it is missing).
std::string Fixture(const std::string& name);

// One volume file on disk n of the pile.
struct OnDisk {
  int disk;
  std::string name;
  std::string bytes;
};

// Puts the volumes on their disks, makes the folder C:\SRC for the restored files and
// points BackupStartPath at A:\SET.DAT.
void PrepareSet(rig::Rig& rig, const std::vector<OnDisk>& volumes);

// Inserts the listed disks at successive disk prompts (GetNextDisk and GetLastDisk alike),
// then cancels.
void Script(rig::Rig& rig, std::vector<int> inserts);

}  // namespace restore_test
