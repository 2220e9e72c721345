// messages.h: the program's own texts, in English and German. The control's texts (errors,
// questions, disk prompts) come from the control itself; these are the words around them.
//
// Text(id) gives the text in the chosen language; Fill replaces each "{}" in turn with the
// next argument. Say writes a filled text and a newline to standard error, clearing the
// progress line first.
#pragma once

#include <initializer_list>
#include <string>

#include "app/options.h"

namespace app {

enum class Msg {
  ErrorPrefix,         // "error: "
  WarningPrefix,       // "warning: "
  DosError,            // " (DOS error {})"
  OnDisk,              // "disk {} ({})"
  ConcernsFile,        // "file {}"
  LoadFailed,          // the library could not be loaded
  NoSuchPath,          // a PATH that does not exist
  NotRegular,          // a non-regular file met in a folder
  NotReadable,         // a file that cannot be read
  PathTooLong,         // stored path over 127 characters
  BadCharacter,        // a name with \ : * ?
  SameNameCase,        // two paths that differ only in case
  FileTooBig,          // file of 4 GiB or more
  TooManyFiles,        // more than 16,300 files
  TotalTooBig,         // total of 4 GiB or more
  CatalogueTooBig,     // the catalogue of so many files does not fit on one disk
  NothingToBackUp,     // no files at all
  MixedBases,          // relative and absolute PATHs that cannot share one root
  NothingWritten,      // "nothing was written"
  LeadingSlash,        // absolute paths stored without their leading slash
  LeadingDots,         // leading .. removed
  DiskRefused,         // a disk the control refused, given up
  OverwriteHint,       // use --overwrite
  DiskMissing,         // the pile lacks disk n
  NoVolumes,           // no volume files in DIR
  SeveralSets,         // several sets in DIR
  PromptHint,          // "Enter to go on, q to cancel"
  Cancelled,           // the person cancelled
  Interrupted,         // Ctrl-C
  ChangedWhileRead,    // Result 0 with no error event during a backup
  IncompleteRun,       // Result 0 with no error event during a restore
  UnsafePath,          // a stored path landing outside --to
  CannotMakeFolder,    // a folder for a restored file cannot be made
  ExistsRefused,       // an existing file not overwritten (no terminal)
  ExistsKept,          // an existing file kept (--no-overwrite)
  OverwriteQuestion,   // "[y]es, [n]o, [a]ll, [q]uit"
  NotInSet,            // a restore pattern matching nothing
  BackupDone,          // summary of a backup
  StaleDisks,          // disks of an older set beyond the new one
  StaleRemoved,        // those removed with --overwrite
  RestoreDone,         // summary of a restore
  VerifyDone,          // summary of a verify
  ListHeader,          // the set line of list
  ListUser,            // "user data: {}"
  ListColumns,         // column titles
  UserDataTooLong,     // --user-data over 30 bytes
  BadName,             // --name not a plain name
  BadDrive,            // --drive not L=FOLDER
  BadDiskSize,         // --disk-size not understood
  DiskTooSmall,        // below 64K
  DiskTooBig,          // above 2047M
  NoFolder,            // a folder that does not exist
  NeedDisks,           // neither --disks nor --drive
  HostError,           // a run-time error from the host
  SameIdentifier,      // a pile disk holding an older set under this run's identifier
  NoCatalogue,         // the highest disk is not a set's last one
  ProgressLine,        // "disk {}  {}  {} / {} bytes"
  TimeLeft,            // "{} left"
  PartlyRestored,      // the file a Ctrl-C cut short
  InDisksFolder,       // a file inside the folder the volumes go to
  UnknownCommand,      // a first argument that is no command
};

const char* Text(Msg id);
void SetLanguage(Language language);
Language CurrentLanguage();

std::string Fill(const char* text, std::initializer_list<std::string> args = {});
std::string Fill(Msg id, std::initializer_list<std::string> args = {});

// "error: " + text, "warning: " + text, or text alone, to standard error.
void SayError(const std::string& text);
void SayWarning(const std::string& text);
void Say(const std::string& text);

}  // namespace app
