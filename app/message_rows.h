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
  X(PathTooLong, "the stored path would have {} bytes; a set holds at most 127", \
    "der gespeicherte Pfad hätte {} Bytes; ein Backup-Satz fasst höchstens 127") \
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
  X(OlderVolumesBeyond, "{}: the set ends on disk {}, whose volume holds its catalogue; disk(s) {} to {} hold volumes of an older set, left by a backup stopped before it removed them (the next backup with --overwrite removes them)", \
    "{}: der Satz endet auf Diskette {}, deren Volume seinen Katalog hält; Diskette(n) {} bis {} halten Volumes eines älteren Satzes, zurückgelassen von einem Backup, das abbrach, bevor es sie entfernte (das nächste Backup mit --overwrite entfernt sie)") \
  X(StaleDisks, "{} still holds volumes of an older set beyond disk {}; list and restore would take them for this set's last disk", \
    "{} enthält noch Volumes eines älteren Satzes hinter Diskette {}; list und restore hielten sie für die letzte Diskette dieses Satzes") \
  X(CutVolumeRemoved, "removed {}: its {} bytes are less than a volume header, all that a backup stopped as it began the disk left", \
    "{} entfernt: seine {} Bytes sind weniger als ein Volume-Kopf, alles, was ein beim Beginn der Diskette abgebrochenes Backup hinterließ") \
  X(StaleRemoved, "removed {}, a volume of an older set", \
    "{} entfernt, ein Volume eines älteren Satzes") \
  X(RestoreDone, "restored {} files, {} bytes, into {}", \
    "{} Dateien wiederhergestellt, {} Bytes, nach {}") \
  X(VerifyDone, "verified {} files, {} bytes, on {} disk(s): every block decoded and its checksum matched, the catalogue agrees with every record", \
    "{} Dateien geprüft, {} Bytes, auf {} Diskette(n): jeder Block dekodiert, jede Prüfsumme stimmt, der Katalog stimmt mit jedem Datensatz überein") \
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
  X(NeedDisks, "--disks DIR, --images DIR or --drive LETTER=FOLDER is required", \
    "--disks DIR, --images DIR oder --drive BUCHSTABE=ORDNER fehlt") \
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
  X(UnknownCommand, "{} is not a command: use backup, list, verify, restore or salvage (keepsake --help)", \
    "{} ist kein Befehl: backup, list, verify, restore oder salvage (keepsake --help)") \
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
    "Dauer {}, {}") \
  X(UsageHint, "{} (see keepsake {}--help)", \
    "{} (siehe keepsake {}--help)") \
  X(HelpTitle, "keepsake: back up files onto disks, list, verify and restore backup sets", \
    "keepsake: Dateien auf Disketten sichern, Backup-Sätze auflisten, prüfen und wiederherstellen") \
  X(HelpFooter, "Commands:\n" "  keepsake backup  --disks DIR [--disk-size SIZE] [--exclude PATTERN]\n" "                   [--files-from FILE] [--dry-run] [options] PATH...\n" "  keepsake list    --disks DIR [--json] [--records]\n" "  keepsake verify  --disks DIR [-v] [--json]\n" "  keepsake restore --disks DIR [--to DIR] [--overwrite | --no-overwrite]\n" "                   [--ignore-timestamp] [-v] [--json] [PATH...]\n" "  keepsake salvage (--disks DIR | --images DIR|IMAGE... | FILE...) --to DIR\n" "                   [--report FILE] [--json]\n" "--images DIR (floppy images) or --drive LETTER=FOLDER may stand for --disks DIR\n" "everywhere. 'keepsake COMMAND --help' describes each command's options, man keepsake\n" "all of them.\n\n" "Exit status: 0 done; 1 failed, cancelled, a path that a backup skipped, or a file left\n" "unrestored; 2 usage error.", \
    "Befehle:\n" "  keepsake backup  --disks ORDNER [--disk-size GRÖSSE] [--exclude MUSTER]\n" "                   [--files-from DATEI] [--dry-run] [Optionen] PFAD...\n" "  keepsake list    --disks ORDNER [--json] [--records]\n" "  keepsake verify  --disks ORDNER [-v] [--json]\n" "  keepsake restore --disks ORDNER [--to ORDNER] [--overwrite | --no-overwrite]\n" "                   [--ignore-timestamp] [-v] [--json] [PFAD...]\n" "  keepsake salvage (--disks ORDNER | --images ORDNER|ABBILD... | DATEI...)\n" "                   --to ORDNER [--report DATEI] [--json]\n" "--images ORDNER (Diskettenabbilder) oder --drive BUCHSTABE=ORDNER kann überall für\n" "--disks ORDNER stehen. 'keepsake BEFEHL --help' beschreibt die Optionen eines Befehls,\n" "man keepsake alle.\n\n" "Exit-Status: 0 fertig; 1 fehlgeschlagen, abgebrochen, ein beim Backup übersprungener Pfad\n" "oder eine nicht wiederhergestellte Datei; 2 Aufruffehler.") \
  X(HelpHelp, "show this help and end", \
    "diese Hilfe zeigen und enden") \
  X(HelpVersion, "show the version of the command and of the control", \
    "die Version des Befehls und des Steuerelements zeigen") \
  X(HelpBackup, "back up files and folders onto disks", \
    "Dateien und Ordner auf Disketten sichern") \
  X(HelpList, "show the files of a backup set", \
    "die Dateien eines Backup-Satzes zeigen") \
  X(HelpVerify, "read the whole set, test every block's checksum and the catalogue against every record", \
    "den ganzen Satz lesen, die Prüfsumme jedes Blocks und den Katalog gegen jeden Datensatz prüfen") \
  X(HelpRestore, "restore all or chosen files of a set", \
    "alle oder ausgewählte Dateien eines Satzes wiederherstellen") \
  X(HelpDisks, "folder of simulated disks: DIR/disk1, DIR/disk2, ... (for reading also a flat folder of volume files NAME.001, NAME.002, ...)", \
    "Ordner simulierter Disketten: ORDNER/disk1, ORDNER/disk2, ... (zum Lesen auch ein flacher Ordner mit Volume-Dateien NAME.001, NAME.002, ...)") \
  X(HelpDrive, "a real removable drive instead: LETTER=FOLDER, the mount point of a floppy or USB stick; disk changes are asked for on the terminal", \
    "stattdessen ein echtes Wechsellaufwerk: BUCHSTABE=ORDNER, der Einhängepunkt einer Diskette oder eines USB-Sticks; Diskettenwechsel werden am Terminal erfragt") \
  X(HelpName, "name of the set's volume files (default BACKUP when backing up; found on the disks otherwise)", \
    "Name der Volume-Dateien des Satzes (beim Sichern BACKUP, sonst auf den Disketten gefunden)") \
  X(HelpLang, "language of messages, prompts and help: en (default) or de", \
    "Sprache der Meldungen, Fragen und Hilfe: en (Vorgabe) oder de") \
  X(HelpMessageBoxes, "let the control show its own message boxes (on the terminal) instead of answering its events", \
    "das Steuerelement seine eigenen Meldungsfenster (am Terminal) zeigen lassen, statt seine Ereignisse zu beantworten") \
  X(HelpQuiet, "no progress line, notes or summary", \
    "keine Fortschrittszeile, Hinweise oder Zusammenfassung") \
  X(HelpThreads, "threads for compressing (default: one per core; 1: all on one; also KEEPSAKE_THREADS)", \
    "Threads zum Komprimieren (Vorgabe: einer je Kern; 1: alles auf einem; auch KEEPSAKE_THREADS)") \
  X(HelpDiskSize, "size of each disk: 360K, 720K, 1.2M, 1.44M (default), 2.88M, or bytes with an optional K or M suffix (at least 64K)", \
    "Größe jeder Diskette: 360K, 720K, 1.2M, 1.44M (Vorgabe), 2.88M oder Bytes mit K oder M (mindestens 64K)") \
  X(HelpOverwriteDisk, "overwrite a disk that holds a volume of another backup set", \
    "eine Diskette mit einem Volume eines anderen Backup-Satzes überschreiben") \
  X(HelpUserData, "a text of up to 30 bytes stored in every volume header (list shows it)", \
    "ein Text von bis zu 30 Bytes in jedem Volume-Kopf (list zeigt ihn)") \
  X(HelpStrict, "refuse the whole backup, before writing anything, when a path cannot go into the set (instead of skipping it with a warning)", \
    "das ganze Backup ablehnen, bevor etwas geschrieben wird, wenn ein Pfad nicht in den Satz passt (statt ihn mit einer Warnung zu überspringen)") \
  X(HelpExclude, "leave out paths that match this shell pattern, as tar does: tried on the stored path and each tail of it behind a /; repeatable", \
    "Pfade auslassen, auf die dieses Shell-Muster passt, wie bei tar: am gespeicherten Pfad und an jedem Rest hinter einem / geprüft; wiederholbar") \
  X(HelpFilesFrom, "read the paths to back up from FILE, one a line (- for standard input)", \
    "die zu sichernden Pfade aus DATEI lesen, einen je Zeile (- für die Standardeingabe)") \
  X(HelpNull, "the --files-from list ends each path with a NUL byte (find -print0)", \
    "die Liste von --files-from beendet jeden Pfad mit einem NUL-Byte (find -print0)") \
  X(HelpDryRun, "say what would be stored and skipped, and how many disks of the size given it needs: the files are compressed onto scratch disks, thrown away", \
    "sagen, was gesichert und übersprungen würde und wie viele Disketten der Größe nötig sind: die Dateien werden auf Probedisketten komprimiert, die verworfen werden") \
  X(HelpBackupPaths, "files and folders to back up (folders whole)", \
    "zu sichernde Dateien und Ordner (Ordner ganz)") \
  X(HelpVerboseStored, "name each file as it is stored", \
    "jede Datei nennen, während sie gesichert wird") \
  X(HelpVerboseVerified, "name each file as it is verified", \
    "jede Datei nennen, während sie geprüft wird") \
  X(HelpVerboseRestored, "name each file as it is restored", \
    "jede Datei nennen, während sie wiederhergestellt wird") \
  X(HelpJson, "end with a summary as JSON on standard output (counts, bytes, disks, skipped and failed files with reasons)", \
    "mit einer Zusammenfassung als JSON auf der Standardausgabe enden (Zahlen, Bytes, Disketten, übersprungene und fehlgeschlagene Dateien mit Gründen)") \
  X(HelpListJson, "print the set as JSON", \
    "den Satz als JSON ausgeben") \
  X(HelpTo, "folder to restore into (default: the current folder)", \
    "Ordner, in den wiederhergestellt wird (Vorgabe: der aktuelle Ordner)") \
  X(HelpOverwrite, "overwrite existing files", \
    "vorhandene Dateien überschreiben") \
  X(HelpNoOverwrite, "keep existing files, restore the others", \
    "vorhandene Dateien behalten, die anderen wiederherstellen") \
  X(HelpIgnoreTimestamp, "give restored files the time of restoring, not their stored time", \
    "wiederhergestellten Dateien die Zeit des Wiederherstellens geben, nicht die gespeicherte") \
  X(HelpRestorePaths, "stored paths or shell patterns of the files to restore (a folder chooses everything in it); all files when none is given", \
    "gespeicherte Pfade oder Shell-Muster der wiederherzustellenden Dateien (ein Ordner wählt alles darin); ohne Angabe alle Dateien") \
  X(HelpImages, "floppy disk images instead: DIR/disk1.img, DIR/disk2.img, ... (made as needed when backing up); for reading also image files, in any order (give them last, or end them with --)", \
    "stattdessen Diskettenabbilder: ORDNER/disk1.img, ORDNER/disk2.img, ... (beim Sichern nach Bedarf angelegt); zum Lesen auch Abbilddateien, in beliebiger Reihenfolge (zuletzt angeben oder mit -- beenden)") \
  X(ImagesOneFolder, "--images takes one folder when backing up", \
    "--images erwartet beim Sichern einen Ordner") \
  X(ImagesFloppyOnly, "--images: a disk image is a floppy of 360K, 720K, 1.2M, 1.44M or 2.88M", \
    "--images: ein Diskettenabbild ist eine Diskette von 360K, 720K, 1.2M, 1.44M oder 2.88M") \
  X(ImageNotWritten, "{}: the disk image cannot be written", \
    "{}: das Diskettenabbild kann nicht geschrieben werden") \
  X(ImageUnreadable, "{}: the image cannot be read as a FAT disk{}", \
    "{}: das Abbild lässt sich nicht als FAT-Diskette lesen{}") \
  X(ImageMended, "{}: mended as fsck.fat -a mends it: {}", \
    "{}: ausgebessert, wie fsck.fat -a es ausbessert: {}") \
  X(MendFatsDiffer, "FATs differ but appear to be intact. Using first FAT.", \
    "Die FATs unterscheiden sich, scheinen aber intakt. Die erste FAT wird verwendet.") \
  X(MendCut, "{} File size is {} bytes, cluster chain length is > {} bytes. Truncating file to {} bytes.", \
    "{} Dateigröße {} Bytes, Clusterkette länger als {} Bytes. Die Kette wird auf {} Bytes gekürzt.") \
  X(MendLost, "Reclaimed {} unused clusters ({} bytes).", \
    "{} ungenutzte Cluster zurückgewonnen ({} Bytes).") \
  X(MendLostOne, "Reclaimed 1 unused cluster ({} bytes).", \
    "1 ungenutzter Cluster zurückgewonnen ({} Bytes).") \
  X(DiskInNoReadableImage, "disk {} is in none of the images of {} that can be read", \
    "Diskette {} ist in keinem lesbaren Abbild von {}") \
  X(SalvageSet, "set {}: made {} {}, {} files, {} bytes (session {})", \
    "Satz {}: erstellt {} {}, {} Dateien, {} Bytes (Sitzung {})") \
  X(SalvageDisks, "disks found: {}; missing: {}", \
    "Disketten gefunden: {}; fehlend: {}") \
  X(SalvageNone, "none", \
    "keine") \
  X(SalvageUnknownLast, "the last disk, its number unknown", \
    "die letzte Diskette, ihre Nummer unbekannt") \
  X(SalvageNoCatalogue, "the last disk, with the catalogue, was not found: a file is known only by a record " "on the disks found, and later disks may be missing too", \
    "die letzte Diskette mit dem Katalog wurde nicht gefunden: eine Datei ist nur durch einen Eintrag " "auf den gefundenen Disketten bekannt, und spätere Disketten können auch fehlen") \
  X(SalvageHeader, "{}: damaged header, read as disk {}", \
    "{}: beschädigter Kopf, gelesen als Diskette {}") \
  X(SalvageDuplicate, "{}: a second volume for disk {}, not read", \
    "{}: ein zweites Volume für Diskette {}, nicht gelesen") \
  X(SalvageUnreadable, "disk {}: {} bytes unreadable from byte {}", \
    "Diskette {}: {} Bytes unlesbar ab Byte {}") \
  X(SalvageCatalogueCut, "disk {}: the catalogue breaks off after {} of {} entries", \
    "Diskette {}: der Katalog bricht nach {} von {} Einträgen ab") \
  X(SalvageStray, "{}: not a volume of any set found", \
    "{}: kein Volume eines gefundenen Satzes") \
  X(SalvageBadImage, "{}: a damaged disk image, nothing read from it{}", \
    "{}: ein beschädigtes Diskettenabbild, nichts daraus gelesen{}") \
  X(SalvageRawImage, "{}: a damaged disk image, its volume read from its raw sectors{}", \
    "{}: ein beschädigtes Diskettenabbild, sein Volume aus den rohen Sektoren gelesen{}") \
  X(SalvageRawClusters, "{}: a damaged disk image, the file's cluster chain breaks; read on in the raw clusters behind the break{}", \
    "{}: ein beschädigtes Diskettenabbild, die Clusterkette der Datei bricht ab; in den rohen Clustern dahinter weitergelesen{}") \
  X(SalvageWhole, "whole", \
    "ganz") \
  X(SalvageDamaged, "damaged", \
    "beschädigt") \
  X(SalvageLost, "lost", \
    "verloren") \
  X(SalvageGood, "good {}", \
    "gut {}") \
  X(SalvageMissingBytes, "missing {}", \
    "fehlt {}") \
  X(SalvageOnDisks, "disks {}", \
    "Disketten {}") \
  X(SalvageInto, "into {}", \
    "nach {}") \
  X(SalvageTotals, "salvaged {} files: {} whole, {} damaged, {} lost", \
    "{} Dateien geborgen: {} ganz, {} beschädigt, {} verloren") \
  X(SalvageNoVolumes, "no backup volumes among the files given", \
    "keine Backup-Volumes unter den angegebenen Dateien") \
  X(SalvageNeedInput, "salvage needs --disks DIR, --images, or volume or image files", \
    "salvage braucht --disks DIR, --images oder Volume- oder Abbilddateien") \
  X(SalvageOutside, "its stored path would land outside the folder", \
    "der gespeicherte Pfad läge außerhalb des Ordners") \
  X(SalvageNoFolder, "cannot make its folder {}", \
    "der Ordner {} kann nicht angelegt werden") \
  X(SalvageExists, "exists, not overwritten (use --overwrite)", \
    "existiert, nicht überschrieben (--overwrite angeben)") \
  X(SalvageNotWritten, "cannot be written", \
    "kann nicht geschrieben werden") \
  X(SalvageDisputed, "{}: not read, its disk is in doubt ({})", \
    "{}: nicht gelesen, seine Diskette ist zweifelhaft ({})") \
  X(SalvageByHeader, "header {}", \
    "Kopf {}") \
  X(SalvageByName, "name {}", \
    "Name {}") \
  X(SalvageByPlace, "place {}", \
    "Ort {}") \
  X(SalvageByRecords, "records {}", \
    "Einträge {}") \
  X(SalvageRefused, "refused", \
    "abgewiesen") \
  X(SalvageUnwritten, "not written", \
    "nicht geschrieben") \
  X(SalvageTotalsRefused, ", {} refused", \
    ", {} abgewiesen") \
  X(SalvageTotalsUnwritten, ", {} not written", \
    ", {} nicht geschrieben") \
  X(SalvageFewerFiles, "the header names {} files, {} were found", \
    "der Kopf nennt {} Dateien, {} wurden gefunden") \
  X(SalvageRecordTooLarge, "{}: its record on disk {} gives a size beyond the set's total, not trusted", \
    "{}: sein Eintrag auf Diskette {} nennt eine Größe über der des Satzes, nicht vertraut") \
  X(SalvageRecordDamaged, "{}: its record on disk {} is damaged in fields that place no byte, read without them", \
    "{}: sein Eintrag auf Diskette {} ist in Feldern beschädigt, die kein Byte platzieren, ohne sie gelesen") \
  X(SalvageRecordMisplaced, "{}: its record on disk {} names another place than its own, read where it stands", \
    "{}: sein Eintrag auf Diskette {} nennt einen anderen Ort als seinen eigenen, dort gelesen, wo er steht") \
  X(SalvageRecordDisagrees, "{}: its record on disk {} disagrees with its other record or catalogue entry", \
    "{}: sein Eintrag auf Diskette {} widerspricht seinem anderen Eintrag oder seinem Katalogeintrag") \
  X(SalvageEntryDamaged, "catalogue entry {} ({}): damaged, not read", \
    "Katalogeintrag {} ({}): beschädigt, nicht gelesen") \
  X(SalvageEntryRepeated, "catalogue entry {} ({}): repeats an earlier entry's file, not read", \
    "Katalogeintrag {} ({}): wiederholt die Datei eines früheren Eintrags, nicht gelesen") \
  X(SalvageEntryEmptied, "catalogue entry {} ({}): no data for a file that has data, damaged", \
    "Katalogeintrag {} ({}): keine Daten für eine Datei mit Daten, beschädigt") \
  X(SalvageEntryOutsized, "catalogue entry {} ({}): its size breaks the set's total, which its record's keeps; read from its record", \
    "Katalogeintrag {} ({}): seine Größe verfehlt die Summe des Satzes, die seines Eintrags trifft; aus seinem Eintrag gelesen") \
  X(SalvageEntryMarred, "catalogue entry {} ({}): damaged in fields that place no byte, read without them", \
    "Katalogeintrag {} ({}): in Feldern beschädigt, die kein Byte platzieren, ohne sie gelesen") \
  X(HelpSalvage, "save every file and every good block from damaged, incomplete or unordered disks", \
    "jede Datei und jeden guten Block von beschädigten, unvollständigen oder ungeordneten Disketten retten") \
  X(HelpSalvageDisks, "a folder of volumes of any names, in any order, also in folders of their own (DIR/disk1, ...)", \
    "ein Ordner mit Volumes beliebiger Namen in beliebiger Reihenfolge, auch in eigenen Ordnern (ORDNER/disk1, ...)") \
  X(HelpSalvageImages, "floppy disk images: every *.img and *.ima in DIR, or image files; each volume file in an image's root is read through DOS, so a damaged image gives what it still can", \
    "Diskettenabbilder: jedes *.img und *.ima in ORDNER, oder Abbilddateien; jede Volume-Datei im Stammordner eines Abbilds wird über DOS gelesen, so gibt ein beschädigtes Abbild, was es noch kann") \
  X(HelpSalvageFiles, "volume files, in any order, of any names; files named *.img or *.ima are floppy images", \
    "Volume-Dateien in beliebiger Reihenfolge, mit beliebigen Namen; Dateien namens *.img oder *.ima sind Diskettenabbilder") \
  X(HelpSalvageTo, "folder to save into", \
    "Ordner, in den gerettet wird") \
  X(HelpReport, "write the report to FILE instead of standard output", \
    "den Bericht in DATEI statt auf die Standardausgabe schreiben") \
  X(HelpSalvageJson, "the report as JSON", \
    "der Bericht als JSON") \
  X(HelpSalvageQuiet, "no report on standard output", \
    "kein Bericht auf der Standardausgabe") \
  X(HelpRecords, "list every set on the disks from its file records alone, as salvage reports it (no catalogue needed, any disks, also a single one); nothing is written", \
    "jeden Satz auf den Disketten allein aus seinen Dateieinträgen auflisten, wie salvage berichtet (ohne Katalog, beliebige Disketten, auch eine einzelne); nichts wird geschrieben") \
  X(VerifyDiskDone, "verified disk {} ({}): {} blocks decoded and their checksums matched", \
    "Diskette {} geprüft ({}): {} Blöcke dekodiert, jede Prüfsumme stimmt") \
  X(VerifyDiskBad, "disk {} ({}): {} blocks failed their checksum", \
    "Diskette {} ({}): {} Blöcke mit falscher Prüfsumme") \
  X(DroppedRoot, "removing the leading drive and '\\' from stored paths", \
    "entferne das führende Laufwerk und '\\' aus den gespeicherten Pfaden") \
  X(BadStoredName, "{}: skipped, the drive takes no name with : * or ?", \
    "{}: übersprungen, das Laufwerk nimmt keinen Namen mit : * oder ?") \
  X(InDiskFolder, "{}: skipped, it would land in {}, a folder the disks are read from", \
    "{}: übersprungen, es läge in {}, einem Ordner, aus dem die Disketten gelesen werden") \
  X(ToInDiskFolder, "--to {}: the disks are read from there; choose another folder", \
    "--to {}: dort werden die Disketten gelesen; bitte einen anderen Ordner wählen") \
  X(FolderInTheWay, "a folder of that name is in the way", \
    "ein Ordner dieses Namens ist im Weg") \
  X(WrongSize, "the restored file does not have its stored size", \
    "die wiederhergestellte Datei hat nicht ihre gespeicherte Größe") \
  X(CannotRename, "cannot be given its name: {}", \
    "kann ihren Namen nicht erhalten: {}") \
  X(PartialRemoved, "{}: only partly restored, removed", \
    "{}: nur teilweise wiederhergestellt, entfernt") \
  X(PartialKept, "{}: only partly restored, kept as {}", \
    "{}: nur teilweise wiederhergestellt, behalten als {}") \
  X(DiskLost, "disk {} could not be read", \
    "Diskette {} konnte nicht gelesen werden") \
  X(NoDataOnDisk, "its catalogue entry has data, but names no disk that holds it", \
    "sein Katalogeintrag hat Daten, nennt aber keine Diskette, die sie enthält") \
  X(RunStopped, "the run stopped before this file", \
    "der Lauf endete vor dieser Datei") \
  X(CatalogueLost, "the catalogue could not be read: the files behind {} and the catalogue itself could not be checked", \
    "der Katalog konnte nicht gelesen werden: die Dateien hinter {} und der Katalog selbst konnten nicht geprüft werden") \
  X(FailedFile, "failed: {}", \
    "fehlgeschlagen: {}") \
  X(RestoreSummary, "restored {} files, {} bytes, into {}; {} failed, {} skipped", \
    "{} Dateien wiederhergestellt, {} Bytes, nach {}; {} fehlgeschlagen, {} übersprungen") \
  X(VerifySummary, "verified {} files, {} bytes, on {} disk(s); {} failed: a restore of everything would not be exact", \
    "{} Dateien geprüft, {} Bytes, auf {} Diskette(n); {} fehlgeschlagen: eine Wiederherstellung von allem wäre nicht genau") \
  X(HelpKeepPartial, "keep a file that could be restored only in part as NAME.partial (it is removed otherwise)", \
    "eine nur teilweise wiederhergestellte Datei als NAME.partial behalten (sonst wird sie entfernt)") \
  X(HelpFailFast, "stop at the first file that fails (otherwise the run goes on with the others)", \
    "bei der ersten fehlgeschlagenen Datei aufhören (sonst geht der Lauf mit den anderen weiter)") \
  X(CatalogueUnread, "the catalogue on disk {} cannot be read whole", \
    "der Katalog auf Diskette {} kann nicht ganz gelesen werden") \
  X(SetSizeDiffers, "the set's size is {} bytes, but its files add up to {}", \
    "der Satz ist {} Bytes groß, seine Dateien ergeben aber {}") \
  X(VolumeDamaged, "{}: damaged at offset {}", \
    "{}: beschädigt bei Offset {}") \
  X(EntryDiffers, "the catalogue and the file's record disagree: {}", \
    "Katalog und Datensatz der Datei stimmen nicht überein: {}") \
  X(CatalogueNotUsed, "the catalogue on disk {} is not used: {}", \
    "der Katalog auf Diskette {} wird nicht benutzt: {}") \
  X(CatalogueNotToEnd, "it does not run to the end of its volume", \
    "er reicht nicht bis zum Ende seines Volumes") \
  X(CatalogueNotBehindData, "it does not begin behind the end of the last file", \
    "er beginnt nicht hinter dem Ende der letzten Datei") \
  X(NoTrustedCatalogue, "the files are restored from their records in the volumes, without a catalogue to check them against; files the volumes hold no record of (empty files at the end of the set) cannot be known", \
    "die Dateien werden aus ihren Datensätzen in den Volumes wiederhergestellt, ohne Katalog, gegen den sie geprüft werden; Dateien ohne Datensatz in den Volumes (leere Dateien am Ende des Satzes) bleiben unbekannt") \
  X(ListRecordsHint, "'keepsake list --records' lists the files by their records in the volumes", \
    "'keepsake list --records' listet die Dateien nach ihren Datensätzen in den Volumes") \
  X(DiskAbsent, "disk {} is missing", \
    "Diskette {} fehlt") \
  X(DiskOfOtherSet, "{} belongs to another backup set", \
    "{} gehört zu einem anderen Backup-Satz") \
  X(HeaderDiffers, "{}: its volume header does not belong to the set", \
    "{}: der Volume-Kopf gehört nicht zum Satz") \
  X(OverOlderSet, "an unfinished backup on disk(s) {}, written over this set, whose volumes are left on disk(s) {}: run that backup again with --overwrite to finish it, or recover what both sets hold with 'keepsake salvage'", \
    "ein unvollendetes Backup auf Diskette(n) {}, über diesen Satz geschrieben, dessen Volumes auf Diskette(n) {} geblieben sind: das Backup mit --overwrite erneut ausführen, um es zu vollenden, oder mit 'keepsake salvage' retten, was beide Sätze enthalten") \
  X(LastDiskFirst, "the last disk first: its catalogue is read to check every file's record against it", \
    "zuerst die letzte Diskette: ihr Katalog wird gelesen, um jeden Datensatz dagegen zu prüfen") \
  X(StoredLengthDiffers, "{} bytes are stored, but its record says {}: the file changed while it was backed up, or its disk is damaged", \
    "{} Bytes sind gespeichert, sein Datensatz nennt aber {}: die Datei hat sich beim Sichern geändert, oder ihre Diskette ist beschädigt") \
  X(StoredBytesKept, "{}: the bytes as stored are kept as {}", \
    "{}: die Bytes, wie gespeichert, sind behalten als {}") \
  X(DiskAskedFound, "disk {} was asked for, and {} holds disk {}", \
    "Diskette {} wurde verlangt, und {} enthält Diskette {}") \
  X(DiskHeaderDiffers, "disk {} was asked for, and {} holds a volume named for it whose header gives another disk number", \
    "Diskette {} wurde verlangt, und {} enthält ein Volume mit ihrem Namen, dessen Kopf eine andere Diskettennummer nennt") \
  X(NotLastDisk, "the last disk was asked for, and {} holds disk {}, which is not the last disk of its set", \
    "die letzte Diskette wurde verlangt, und {} enthält Diskette {}, die nicht die letzte ihres Satzes ist") \
  X(CurrentDiskAgain, "disk {} was asked for, and {} holds disk {} of this backup", \
    "Diskette {} wurde verlangt, und {} enthält Diskette {} dieses Backups") \
  X(OtherSetDisk, "disk {} ({}) holds a volume of another backup set than the disks read before it", \
    "Diskette {} ({}) enthält ein Volume eines anderen Backup-Satzes als die zuvor gelesenen Disketten") \
  X(TheCatalogue, "the catalogue", \
    "das Verzeichnis") \
  X(DosErrorNamed, " (DOS error {}: {})", \
    " (DOS-Fehler {}: {})") \
  X(DosFileNotFound, "file not found", \
    "Datei nicht gefunden") \
  X(DosPathNotFound, "path not found", \
    "Pfad nicht gefunden") \
  X(DosTooManyOpen, "too many open files", \
    "zu viele offene Dateien") \
  X(DosAccessDenied, "access denied", \
    "Zugriff verweigert") \
  X(DosNotReady, "drive not ready", \
    "Laufwerk nicht bereit") \
  X(DosSharingViolation, "sharing violation: the file is in use by another program", \
    "Freigabeverletzung: die Datei wird von einem anderen Programm benutzt") \
  X(NotAFolder, "{}: not a folder", \
    "{}: kein Ordner") \
  X(MediumRefused, "the medium in {} was refused", \
    "das Medium in {} wurde abgelehnt") \
  X(PileInUseBy, "{} is in use by another backup (process {}); try again when it has ended", \
    "{} wird von einem anderen Backup benutzt (Prozess {}); bitte erneut versuchen, wenn es beendet ist") \
  X(PileInUse, "{} is in use by another backup; try again when it has ended", \
    "{} wird von einem anderen Backup benutzt; bitte erneut versuchen, wenn es beendet ist") \
  X(CannotLock, "{}: cannot lock the disks for this backup: {}", \
    "{}: die Disketten können für dieses Backup nicht gesperrt werden: {}") \
  X(ChangeGone, "it was removed", \
    "sie wurde entfernt") \
  X(ChangeSize, "its size went from {} to {} bytes", \
    "ihre Größe änderte sich von {} auf {} Bytes") \
  X(ChangeTime, "it was modified at {}", \
    "sie wurde um {} geändert") \
  X(ChangedNamed, "{} changed while it was backed up: {}", \
    "{} hat sich während des Backups geändert: {}") \
  X(ChangedMixed, "{} changed while it was backed up ({}): the set may hold a mix of its old and new bytes", \
    "{} hat sich während des Backups geändert ({}): der Satz enthält vielleicht eine Mischung aus alten und neuen Bytes") \
  X(RunAgain, "run the backup again now? [y/n] ", \
    "das Backup jetzt wiederholen? [j/n] ") \
  X(RunAgainDrive, "run the backup again now, over the disks of the incomplete set? [y/n] ", \
    "das Backup jetzt wiederholen, über die Disketten des unvollständigen Satzes? [j/n] ") \
  X(IncompleteRemoved, "removed {}, a volume of the incomplete set", \
    "{} entfernt, ein Volume des unvollständigen Satzes") \
  X(CannotFlush, "{}: cannot be flushed to the medium: {}", \
    "{}: kann nicht auf das Medium geschrieben werden: {}") \
  X(VerifyDoneBlocks, "verified {} files, {} bytes, on {} disk(s): every block decoded and its checksum matched; the catalogue was not held against the records, as the disks of a drive are changed by hand", \
    "{} Dateien geprüft, {} Bytes, auf {} Diskette(n): jeder Block dekodiert, jede Prüfsumme stimmt; der Katalog wurde nicht mit den Datensätzen verglichen, da die Disketten eines Laufwerks von Hand gewechselt werden")
// clang-format on
