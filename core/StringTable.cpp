// The program's string table.
#include "core/StringTable.h"

// Maps an id to a fixed German text through a single switch. The views point at string literals,
// so they stay valid for the whole run and nobody has to free them. Some texts hold %s or %d in
// the form FormatText fills, so a change to a placeholder here has to match the arguments passed
// for it.
std::u16string_view LoadStringText(int nId)
{
    switch (nId) {
        case IDS_ABOUTBOX:
            return u"&Info über Wandeltag...";
        case IDS_FRAGE_UMBENENNEN:
            return u"Sollen die Dateinamen aller Dateien im Verzeichnis\n%s\numbenannt werden ?";
        case IDS_KEIN_VERZEICHNIS:
            return u"Kein Verzeichnis angegeben";
        case IDS_FERTIG_UMBENANNT:
            return u"Fertig (Es wurden %d Dateien umbenannt)";
        case IDS_FROMWANDELTAG:
            return u"Die Korrekturzeit in Sekunden wird auf das Änderungsdatum der Datei addiert "
                   u"(wenn "
                   u"positiv) oder abgezogen (wenn negativ).\nDanach wird erst der neue Dateiname "
                   u"gebildet.\n";
        case IDS_FROMTAGWANDEL:
            return u"Die Korrekturzeit in Sekunden wird auf das gebildete Änderungsdatum der Datei "
                   u"addiert (wenn positiv) oder abgezogen (wenn negativ).\nDanach wird das "
                   u"Änderungsdatum in die Datei geschrieben.\n";
        case IDS_ORIG_WANDELTAG:
            return u"Änderungsdatum der Originaldatei";
        case IDS_ORIG_TAGWANDEL:
            return u"Berechnetes Änderungsdatum aus dem Dateinamen";
        case IDS_FRAGE_DATUM:
            return u"Soll das Änderungsdatum aller Dateien im Verzeichnis\n%s\ngeändert werden ?";
        // The first %d is the number of files changed, the second the number of errors. FormatText
        // fills by position, so swapping them would swap the numbers.
        case IDS_FERTIG_DATUM:
            return u"Fertig !\nEs wurden bei %d Dateien das Änderungsdatum erfolgreich "
                   u"geändert.\nFehler: %d\n";
        case IDS_DATEIEN_GEFUNDEN:
            return u"%d Datei(en) im Verzeichnis gefunden";
        default:
            return {};
    }
}
