// message_rows.h: the program's own texts, one row each: X(id, English, German). The
// enum Msg and the text table are both made from these rows, so they cannot drift apart.
#pragma once

// clang-format off
#define APP_MESSAGES(X) \
  X(ErrorPrefix, "error: ", \
    "Fehler: ") \
  X(WarningPrefix, "warning: ", \
    "Warnung: ") \
  X(DosError, " (DOS error {})", \
    " (DOS-Fehler {})") \
  X(OnDisk, "disk {} ({})", \
    "Diskette {} ({})") \
  X(ConcernsFile, "file {}", \
    "Datei {}") \
  X(LoadFailed, "cannot load the control library {}: {}", \
    "Die Steuerelement-Bibliothek {} kann nicht geladen werden: {}") \
  X(NoSuchPath, "no such file or folder", \
    "Datei oder Ordner nicht gefunden") \
  X(NotRegular, "not a regular file", \
    "keine gewöhnliche Datei") \
  X(NotReadable, "cannot be read: {}", \
    "kann nicht gelesen werden: {}") \
  X(PathTooLong, "the stored path would have {} characters; a set holds at most 127", \
    "der gespeicherte Pfad hätte {} Zeichen; ein Backup-Satz fasst höchstens 127") \
  X(BadCharacter, "a name with \\ : * or ? cannot be stored", \
    "ein Name mit \\ : * oder ? kann nicht gespeichert werden") \
  X(SameNameCase, "the set does not tell it from {}, which differs only in case", \
    "der Backup-Satz unterscheidet es nicht von {}, das sich nur in der Schreibung unterscheidet") \
  X(FileTooBig, "{} bytes; a set holds files below 4 GiB only", \
    "{} Bytes; ein Backup-Satz fasst nur Dateien unter 4 GiB") \
  X(TooManyFiles, "{} files; a set holds at most 16,300", \
    "{} Dateien; ein Backup-Satz fasst höchstens 16.300") \
  X(TotalTooBig, "{} bytes in all; a set holds less than 4 GiB", \
    "insgesamt {} Bytes; ein Backup-Satz fasst weniger als 4 GiB") \
  X(CatalogueTooBig, "{} files need a catalogue of {} bytes, which with its margin does not fit on one disk of " "{} bytes; use larger disks (--disk-size) or fewer files", \
    "{} Dateien brauchen ein Verzeichnis von {} Bytes, das mit seinem Rand nicht auf eine " "Diskette von {} Bytes passt; größere Disketten (--disk-size) oder weniger Dateien nehmen") \
  X(NothingToBackUp, "there are no files to back up", \
    "es gibt keine Dateien zu sichern") \
  X(MixedBases, "{} and {} lie under different roots; give paths that are all relative to one folder " "(or all absolute)", \
    "{} und {} liegen unter verschiedenen Wurzeln; alle Pfade müssen relativ zu einem Ordner " "(oder alle absolut) sein") \
  X(NothingWritten, "nothing was written", \
    "es wurde nichts geschrieben") \
  X(LeadingSlash, "removing the leading '/' from stored paths", \
    "entferne das führende '/' aus den gespeicherten Pfaden") \
  X(LeadingDots, "removing the leading '../' from stored paths", \
    "entferne das führende '../' aus den gespeicherten Pfaden") \
  X(DiskRefused, "disk {} was refused, giving up", \
    "Diskette {} wurde abgelehnt, Abbruch") \
  X(OverwriteHint, "it holds a volume of another backup set: use --overwrite to overwrite it", \
    "sie enthält ein Volume eines anderen Backup-Satzes: mit --overwrite wird es überschrieben") \
  X(DiskMissing, "disk {} is not in {}", \
    "Diskette {} fehlt in {}") \
  X(NoVolumes, "no backup volumes in {}", \
    "keine Backup-Volumes in {}") \
  X(SeveralSets, "{} holds several backup sets ({}); choose one with --name", \
    "{} enthält mehrere Backup-Sätze ({}); wählen Sie einen mit --name") \
  X(PromptHint, "[Enter to go on, q to cancel] ", \
    "[Eingabe zum Fortfahren, q zum Abbrechen] ") \
  X(Cancelled, "cancelled", \
    "abgebrochen") \
  X(Interrupted, "interrupted", \
    "unterbrochen") \
  X(ChangedWhileRead, "the backup set is incomplete: a file changed its size while it was read, so the set " "has no catalogue; run the backup again", \
    "der Backup-Satz ist unvollständig: eine Datei hat beim Lesen ihre Größe geändert, daher " "hat der Satz keinen Katalog; bitte das Backup wiederholen") \
  X(IncompleteRun, "the run ended before the whole set was read", \
    "der Lauf endete, bevor der ganze Satz gelesen war") \
  X(UnsafePath, "{}: skipped, its stored path would land outside {}", \
    "{}: übersprungen, der gespeicherte Pfad läge außerhalb von {}") \
  X(CannotMakeFolder, "{}: skipped, cannot make its folder {}", \
    "{}: übersprungen, der Ordner {} kann nicht angelegt werden") \
  X(ExistsRefused, "{}: exists, not overwritten (use --overwrite or --no-overwrite)", \
    "{}: existiert, nicht überschrieben (--overwrite oder --no-overwrite angeben)") \
  X(ExistsKept, "{}: exists, kept", \
    "{}: existiert, beibehalten") \
  X(OverwriteQuestion, "[y]es, [n]o, [a]ll, [q]uit: ", \
    "[j]a, [n]ein, [a]lle, [q] Abbruch: ") \
  X(NotInSet, "{}: not in the backup set", \
    "{}: nicht im Backup-Satz") \
  X(BackupDone, "backed up {} files, {} bytes, onto {} disk(s) ({} bytes written)", \
    "{} Dateien gesichert, {} Bytes, auf {} Diskette(n) ({} Bytes geschrieben)") \
  X(StaleDisks, "{} still holds volumes of an older set beyond disk {}; list and restore would take them for this set's last disk", \
    "{} enthält noch Volumes eines älteren Satzes hinter Diskette {}; list und restore hielten sie für die letzte Diskette dieses Satzes") \
  X(StaleRemoved, "removed {}, a volume of an older set", \
    "{} entfernt, ein Volume eines älteren Satzes") \
  X(RestoreDone, "restored {} files, {} bytes, into {}", \
    "{} Dateien wiederhergestellt, {} Bytes, nach {}") \
  X(VerifyDone, "verified {} files, {} bytes, on {} disk(s): every block decoded and its checksum matched", \
    "{} Dateien geprüft, {} Bytes, auf {} Diskette(n): jeder Block dekodiert, jede Prüfsumme stimmt") \
  X(ListHeader, "backup set {}, made {} {}, {} files, {} bytes, {} disk(s)", \
    "Backup-Satz {}, erstellt {} {}, {} Dateien, {} Bytes, {} Diskette(n)") \
  X(ListUser, "user data: {}", \
    "Benutzerdaten: {}") \
  X(ListColumns, "Size,Date,Time,Attr,Compressed,Disk,Path", \
    "Größe,Datum,Zeit,Attr,Komprimiert,Disk,Pfad") \
  X(UserDataTooLong, "--user-data holds at most 30 bytes", \
    "--user-data fasst höchstens 30 Bytes") \
  X(BadName, "--name must be a plain name of letters, digits, _ and -", \
    "--name muss ein einfacher Name aus Buchstaben, Ziffern, _ und - sein") \
  X(BadDrive, "--drive takes LETTER=FOLDER, as in A=/media/floppy", \
    "--drive erwartet BUCHSTABE=ORDNER, etwa A=/media/floppy") \
  X(BadDiskSize, "--disk-size: {} is not a size (360K, 720K, 1.2M, 1.44M, 2.88M, or bytes with K or M)", \
    "--disk-size: {} ist keine Größe (360K, 720K, 1.2M, 1.44M, 2.88M oder Bytes mit K oder M)") \
  X(DiskTooSmall, "--disk-size: a disk holds at least 64K", \
    "--disk-size: eine Diskette fasst mindestens 64K") \
  X(DiskTooBig, "--disk-size: a disk holds at most 2047M", \
    "--disk-size: eine Diskette fasst höchstens 2047M") \
  X(NoFolder, "{}: no such folder", \
    "{}: Ordner nicht gefunden") \
  X(NeedDisks, "--disks DIR or --drive LETTER=FOLDER is required", \
    "--disks DIR oder --drive BUCHSTABE=ORDNER fehlt") \
  X(HostError, "the control failed: {} {}", \
    "das Steuerelement meldet: {} {}") \
  X(SameIdentifier, "it holds a volume of an older set that has this run's identifier (sets begun in the " "same second share it): use --overwrite to overwrite it", \
    "sie enthält ein Volume eines älteren Satzes mit der Kennung dieses Laufs (in derselben " "Sekunde begonnene Sätze teilen sie): mit --overwrite wird es überschrieben") \
  X(NoCatalogue, "it is not the last disk of a set: the set's later disks are missing, or its backup did " "not finish", \
    "sie ist nicht die letzte Diskette eines Satzes: die späteren Disketten fehlen, oder das " "Backup wurde nicht beendet") \
  X(ProgressLine, "disk {}  {}  {} / {} bytes", \
    "Diskette {}  {}  {} / {} Bytes") \
  X(TimeLeft, "{} left", \
    "noch {}") \
  X(PartlyRestored, "{}: only partly restored, the run was interrupted", \
    "{}: nur teilweise wiederhergestellt, der Lauf wurde unterbrochen") \
  X(InDisksFolder, "{}: left out, it lies in the folder the disks are written to", \
    "{}: ausgelassen, liegt im Ordner, auf den die Disketten geschrieben werden") \
  X(UnknownCommand, "{} is not a command: use backup, list, verify or restore (keepsake --help)", \
    "{} ist kein Befehl: backup, list, verify oder restore (keepsake --help)") \
  X(SymbolicLink, "a symbolic link", \
    "eine symbolische Verknüpfung") \
  X(SkippedPath, "{}: skipped, {}", \
    "{}: übersprungen, {}") \
  X(SkippedCount, "{} files or folders were skipped; the set does not hold them", \
    "{} Dateien oder Ordner wurden übersprungen; der Satz enthält sie nicht") \
  X(CannotReadList, "{}: the list of paths cannot be read: {}", \
    "{}: die Liste der Pfade kann nicht gelesen werden: {}") \
  X(NeedPaths, "backup needs a PATH or --files-from", \
    "backup braucht einen PFAD oder --files-from") \
  X(ListStdinTaken, "--files-from - reads standard input, which --drive needs for its prompts", \
    "--files-from - liest die Standardeingabe, die --drive für seine Fragen braucht") \
  X(DryRunNeedsSize, "--dry-run onto --drive needs --disk-size: the size of the disks to count", \
    "--dry-run auf --drive braucht --disk-size: die Größe der zu zählenden Disketten") \
  X(DryRunDone, "would back up {} files, {} bytes, onto {} disk(s) ({} bytes written); dry run, nothing " "was written to the disks", \
    "würde {} Dateien sichern, {} Bytes, auf {} Diskette(n) ({} Bytes geschrieben); " "Probelauf, auf die Disketten wurde nichts geschrieben") \
  X(ScratchFailed, "cannot make a folder for the scratch disks in {}", \
    "im Ordner {} kann kein Ordner für die Probedisketten angelegt werden") \
  X(TookTime, "took {}, {}", \
    "Dauer {}, {}")
// clang-format on
