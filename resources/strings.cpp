// strings.cpp: the message texts, English and German (number + 1000).
#include "resources/resources.h"

namespace keepsake {

// Holds the message texts in two languages and joins them with the bitmaps into the one resource
// table of the module. Each TEXT line expands to two entries, so TEXT(3, ...) gives number 3 in
// English and 1003 in German, and a text cannot be added in one language alone. KeepsakeResources
// hands the table out by pointer; once a module carries it, LoadString finds a text by its number.
#define TEXT(number, english, german) {number, english}, {number + 1000, german}

// The lookup scans from the front and takes the first match, so order is free but a repeated
// number would hide the later text. Both languages of an entry carry the same placeholders, %u in
// 19 and 101 and %s in 24, and have to keep doing so when a text is edited. The header's extern
// declaration gives this const array external linkage.
const platform::StringResource kStringTable[] = {
    TEXT(1, "Can't create backup file", "Backupdatei kann nicht erstellt werden"),
    TEXT(2, "Can't open backup file", "Backupdatei kann nicht geöffnet werden"),
    TEXT(3, "Can't read backup file", "Backupdatei kann nicht gelesen werden"),
    TEXT(4, "Can't write backup file", "Backupdatei kann nicht geschrieben werden"),
    TEXT(5, "Can't close backup file", "Backupdatei kann nicht geschlossen werden"),
    TEXT(6, "Can't delete backup file", "Backupdatei kann nicht gelöscht werden"),
    TEXT(7, "Backup file already exists. Should it be overwritten ?",
         "Backupdatei existiert schon. Soll sie überschrieben werden ?"),
    TEXT(8, "Invalid backup file handle", "Ungültiger Backupdatei-Handle"),
    TEXT(9, "Invalid backup drive", "Ungültiges Backup-Laufwerk"),
    TEXT(10, "Undefined error accessing backup drive",
         "Undefinierter Fehler beim Zugriff auf das Backup-Laufwerk"),
    TEXT(11, "Backup Disk is full", "Backup-Diskette ist voll"),
    TEXT(12, "Backup disk is not empty", "Backup-Diskette ist nicht leer"),
    TEXT(13, "Backup disk is from current backup", "Backup-Diskette ist vom aktuellen Backup"),
    TEXT(14, "Backup disk is from other backup. Overwrite it ?",
         "Backup-Diskette ist von einem anderen Backup. Soll sie überschrieben werden ?"),
    TEXT(15, "Disk doesn't belong to the current session",
         "Backup-Diskette gehört nicht zur aktuellen Sitzung"),
    TEXT(16, "No backup file on disk or no disk inserted",
         "Keine Backupdatei auf Diskette oder keine Diskette im Laufwerk"),
    TEXT(17, "Disks contain different file info for the same file",
         "Diskette enthält unterschiedliche Datei-Informationen für dieselbe Datei"),
    TEXT(18, "Can't create file", "Datei kann nicht erstellt werden"),
    TEXT(19, "Wrong disk number. This is disk %u",
         "Falsche Disketten-Nummer. Dies ist Diskette %u"),
    TEXT(20, "Can't read file", "Datei kann nicht gelesen werden"),
    TEXT(21, "Can't write file", "Datei kann nicht geschrieben werden"),
    TEXT(22, "Can't close file", "Datei kann nicht geschlossen werden"),
    TEXT(23, "Can't delete file", "Datei kann nicht gelöscht werden"),
    TEXT(24, "%s already exists. Should it be overwritten ?",
         "%s existiert schon. Soll sie überschrieben werden ?"),
    TEXT(25, "Invalid file handle", "Ungültiger Datei-Handle"),
    TEXT(26, "Invalid file drive", "Ungültiges Laufwerk"),
    TEXT(27, "Undefined error accessing file drive",
         "Undefinierter Fehler beim Zugriff auf Laufwerk"),
    TEXT(28, "File drive full", "Laufwerk voll"),
    TEXT(29, "Can't open file", "Datei kann nicht geöffnet werden"),
    TEXT(30, "Can't allocate buffers for compressing/decompressing data",
         "Es konnte kein Speicher zum Komprimieren alloziert werden"),
    TEXT(31, "Backup has been made with older version of KEEPSAKE",
         "Backup wurde mit älterer Version von KEEPSAKE erstellt"),
    TEXT(32, "Backup has been made with newer version of KEEPSAKE",
         "Backup wurde mit neuerer Version von KEEPSAKE erstellt"),
    TEXT(33, "Checksum-error detected", "Prüfsummen-Fehler aufgetreten"),
    TEXT(34, "Can't init filelist", "Dateiliste kann nicht initialisiert werden"),
    TEXT(35, "A file changed while it was backed up; the set is incomplete",
         "Eine Datei hat sich während des Backups geändert; der Backup-Satz ist unvollständig"),
    TEXT(101, "Please insert disk %u", "Bitte Diskette %u einlegen"),
    TEXT(102, "Please insert the last disk of the backup-set",
         "Bitte letzte Diskette des Backup-Satzes einlegen"),
};

#undef TEXT

// Counts entries, not TEXT lines: 37 lines make 74. It has to stand here, below the full array,
// because the header declares the array without a bound and sizeof fails on that.
const size_t kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];

// Built on first use, after the tables of the other files are in place.
const platform::ModuleResources* KeepsakeResources() {
  // The values are positional, so their order must follow the fields of ModuleResources. The
  // closing nullptr and 0 are the exports, over which the search in GetProcAddress then runs zero
  // times.
  static const platform::ModuleResources table = {
      kStringTable, kStringTableSize, kBitmaps, kBitmapCount, nullptr, 0,
  };
  // The same address on each call, valid until the program ends, so RegisterModule may keep it and
  // no caller frees it.
  return &table;
}

}  // namespace keepsake
