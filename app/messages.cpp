// The program's own texts, English first, German second, in the order of Msg.
#include "app/messages.h"

#include <cstdio>
#include <iterator>

#include "app/progress.h"

namespace app {
namespace {

struct Texts {
  const char* english;
  const char* german;
};

const Texts kTexts[] = {
    {"error: ", "Fehler: "},
    {"warning: ", "Warnung: "},
    {" (DOS error {})", " (DOS-Fehler {})"},
    {"disk {} ({})", "Diskette {} ({})"},
    {"file {}", "Datei {}"},
    {"cannot load the control library {}: {}", "Die Steuerelement-Bibliothek {} kann nicht geladen werden: {}"},
    {"{}: no such file or folder", "{}: Datei oder Ordner nicht gefunden"},
    {"{}: not a regular file, left out", "{}: keine gewöhnliche Datei, ausgelassen"},
    {"{}: cannot be read", "{}: kann nicht gelesen werden"},
    {"{}: the stored path would have {} characters; a set holds at most 127",
     "{}: der gespeicherte Pfad hätte {} Zeichen; ein Backup-Satz fasst höchstens 127"},
    {"{}: a name with \\ : * or ? cannot be stored",
     "{}: ein Name mit \\ : * oder ? kann nicht gespeichert werden"},
    {"{} and {}: the set does not tell names apart that differ only in case",
     "{} und {}: der Backup-Satz unterscheidet keine Namen, die sich nur in der Schreibung unterscheiden"},
    {"{}: {} bytes; a set holds files below 4 GiB only",
     "{}: {} Bytes; ein Backup-Satz fasst nur Dateien unter 4 GiB"},
    {"{} files; a set holds at most 16,300", "{} Dateien; ein Backup-Satz fasst höchstens 16.300"},
    {"{} bytes in all; a set holds less than 4 GiB",
     "insgesamt {} Bytes; ein Backup-Satz fasst weniger als 4 GiB"},
    {"{} files need a catalogue of {} bytes, which with its margin does not fit on one disk of "
     "{} bytes; use larger disks (--disk-size) or fewer files",
     "{} Dateien brauchen ein Verzeichnis von {} Bytes, das mit seinem Rand nicht auf eine "
     "Diskette von {} Bytes passt; größere Disketten (--disk-size) oder weniger Dateien nehmen"},
    {"there are no files to back up", "es gibt keine Dateien zu sichern"},
    {"{} and {} lie under different roots; give paths that are all relative to one folder "
     "(or all absolute)",
     "{} und {} liegen unter verschiedenen Wurzeln; alle Pfade müssen relativ zu einem Ordner "
     "(oder alle absolut) sein"},
    {"nothing was written", "es wurde nichts geschrieben"},
    {"removing the leading '/' from stored paths", "entferne das führende '/' aus den gespeicherten Pfaden"},
    {"removing the leading '../' from stored paths", "entferne das führende '../' aus den gespeicherten Pfaden"},
    {"disk {} was refused, giving up", "Diskette {} wurde abgelehnt, Abbruch"},
    {"it holds a volume of another backup set: use --overwrite to overwrite it",
     "sie enthält ein Volume eines anderen Backup-Satzes: mit --overwrite wird es überschrieben"},
    {"disk {} is not in {}", "Diskette {} fehlt in {}"},
    {"no backup volumes in {}", "keine Backup-Volumes in {}"},
    {"{} holds several backup sets ({}); choose one with --name",
     "{} enthält mehrere Backup-Sätze ({}); wählen Sie einen mit --name"},
    {"[Enter to go on, q to cancel] ", "[Eingabe zum Fortfahren, q zum Abbrechen] "},
    {"cancelled", "abgebrochen"},
    {"interrupted", "unterbrochen"},
    {"the backup set is incomplete: a file changed its size while it was read, so the set "
     "has no catalogue; run the backup again",
     "der Backup-Satz ist unvollständig: eine Datei hat beim Lesen ihre Größe geändert, daher "
     "hat der Satz keinen Katalog; bitte das Backup wiederholen"},
    {"the run ended before the whole set was read", "der Lauf endete, bevor der ganze Satz gelesen war"},
    {"{}: skipped, its stored path would land outside {}",
     "{}: übersprungen, der gespeicherte Pfad läge außerhalb von {}"},
    {"{}: skipped, cannot make its folder {}", "{}: übersprungen, der Ordner {} kann nicht angelegt werden"},
    {"{}: exists, not overwritten (use --overwrite or --no-overwrite)",
     "{}: existiert, nicht überschrieben (--overwrite oder --no-overwrite angeben)"},
    {"{}: exists, kept", "{}: existiert, beibehalten"},
    {"[y]es, [n]o, [a]ll, [q]uit: ", "[j]a, [n]ein, [a]lle, [q] Abbruch: "},
    {"{}: not in the backup set", "{}: nicht im Backup-Satz"},
    {"backed up {} files, {} bytes, onto {} disk(s) ({} bytes written)",
     "{} Dateien gesichert, {} Bytes, auf {} Diskette(n) ({} Bytes geschrieben)"},
    {"{} still holds volumes of an older set beyond disk {}; list and restore would take them for this set's last disk",
     "{} enthält noch Volumes eines älteren Satzes hinter Diskette {}; list und restore hielten sie für die letzte Diskette dieses Satzes"},
    {"removed {}, a volume of an older set", "{} entfernt, ein Volume eines älteren Satzes"},
    {"restored {} files, {} bytes, into {}", "{} Dateien wiederhergestellt, {} Bytes, nach {}"},
    {"verified {} files, {} bytes, on {} disk(s): every block decoded and its checksum matched",
     "{} Dateien geprüft, {} Bytes, auf {} Diskette(n): jeder Block dekodiert, jede Prüfsumme stimmt"},
    {"backup set {}, made {} {}, {} files, {} bytes, {} disk(s)",
     "Backup-Satz {}, erstellt {} {}, {} Dateien, {} Bytes, {} Diskette(n)"},
    {"user data: {}", "Benutzerdaten: {}"},
    {"Size,Date,Time,Attr,Compressed,Disk,Path", "Größe,Datum,Zeit,Attr,Komprimiert,Disk,Pfad"},
    {"--user-data holds at most 30 bytes", "--user-data fasst höchstens 30 Bytes"},
    {"--name must be a plain name of letters, digits, _ and -",
     "--name muss ein einfacher Name aus Buchstaben, Ziffern, _ und - sein"},
    {"--drive takes LETTER=FOLDER, as in A=/media/floppy",
     "--drive erwartet BUCHSTABE=ORDNER, etwa A=/media/floppy"},
    {"--disk-size: {} is not a size (360K, 720K, 1.2M, 1.44M, 2.88M, or bytes with K or M)",
     "--disk-size: {} ist keine Größe (360K, 720K, 1.2M, 1.44M, 2.88M oder Bytes mit K oder M)"},
    {"--disk-size: a disk holds at least 64K", "--disk-size: eine Diskette fasst mindestens 64K"},
    {"--disk-size: a disk holds at most 2047M", "--disk-size: eine Diskette fasst höchstens 2047M"},
    {"{}: no such folder", "{}: Ordner nicht gefunden"},
    {"--disks DIR or --drive LETTER=FOLDER is required", "--disks DIR oder --drive BUCHSTABE=ORDNER fehlt"},
    {"the control failed: {} {}", "das Steuerelement meldet: {} {}"},
    {"it holds a volume of an older set that has this run's identifier (sets begun in the "
     "same second share it): use --overwrite to overwrite it",
     "sie enthält ein Volume eines älteren Satzes mit der Kennung dieses Laufs (in derselben "
     "Sekunde begonnene Sätze teilen sie): mit --overwrite wird es überschrieben"},
    {"it is not the last disk of a set: the set's later disks are missing, or its backup did "
     "not finish",
     "sie ist nicht die letzte Diskette eines Satzes: die späteren Disketten fehlen, oder das "
     "Backup wurde nicht beendet"},
    {"disk {}  {}  {} / {} bytes", "Diskette {}  {}  {} / {} Bytes"},
    {"{} left", "noch {}"},
    {"{}: only partly restored, the run was interrupted",
     "{}: nur teilweise wiederhergestellt, der Lauf wurde unterbrochen"},
    {"{}: left out, it lies in the folder the disks are written to",
     "{}: ausgelassen, liegt im Ordner, auf den die Disketten geschrieben werden"},
    {"{} is not a command: use backup, list, verify or restore (keepsake --help)",
     "{} ist kein Befehl: backup, list, verify oder restore (keepsake --help)"},
};
static_assert(std::size(kTexts) == static_cast<size_t>(Msg::UnknownCommand) + 1);

Language language = Language::English;

}  // namespace

void SetLanguage(Language chosen) { language = chosen; }
Language CurrentLanguage() { return language; }

const char* Text(Msg id) {
  const Texts& texts = kTexts[static_cast<size_t>(id)];
  return language == Language::German ? texts.german : texts.english;
}

std::string Fill(const char* text, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '{' && p[1] == '}' && next != args.end()) {
      out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Fill(Msg id, std::initializer_list<std::string> args) { return Fill(Text(id), args); }

void Say(const std::string& text) {
  ClearProgress();
  std::fprintf(stderr, "keepsake: %s\n", text.c_str());
  std::fflush(stderr);
}

void SayError(const std::string& text) { Say(Text(Msg::ErrorPrefix) + text); }
void SayWarning(const std::string& text) { Say(Text(Msg::WarningPrefix) + text); }

}  // namespace app
