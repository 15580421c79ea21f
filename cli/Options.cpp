// Reading the command line and the help text.
#include "cli/Options.h"

#include <cstdint>
#include <limits>

#include "cli/Escape.h"
#include "codec/Utf16.h"
#include "core/Decimal.h"
#include "core/StringTable.h"

namespace {

// Turns the arguments into a CliOptions or a German error message, and builds the help text.
// ParseCommandLine reads the command first, then checks each option against a table and collects
// up to two other arguments, whose meaning it settles by command only after the loop. Seconds and
// dates go through two strict parsers that refuse inexact input instead of adjusting it. Arguments
// echoed in messages as quotations are escaped first, so a control character in them cannot
// disturb the terminal.
std::string Quoted(std::string_view text)
{
    return "„" + Escaped(text) + "“";
}

// Compares with the ASCII digits directly, so the locale plays no part and a negative char, as in
// UTF-8 bytes, is simply no digit.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The options after the command, each with the commands it belongs to.
enum class OptionId { pattern, withName, postfix, correction, dryRun, list, help, version };

// One bit per command, so that an option can belong to several: kRename | kSetDate is 3. The
// correction command has no bit, as it takes no option but help and version.
constexpr unsigned kRename = 1, kSetDate = 2, kUndo = 4, kAll = 7;

struct OptionDef {
    std::string_view strName;
    OptionId id;
    bool bTakesValue;
    unsigned nCommands;
};

// A new option needs a row here, an OptionId and a case in the switch of ParseCommandLine. The
// masks of --help and --version are not consulted, because the parser returns for these two before
// it tests the mask.
constexpr OptionDef kOptions[] = {
    {"--pattern", OptionId::pattern, true, kRename},
    {"--with-name", OptionId::withName, false, kRename},
    {"--postfix", OptionId::postfix, true, kRename},
    {"--correction", OptionId::correction, true, kRename | kSetDate},
    {"--dry-run", OptionId::dryRun, false, kAll},
    {"--list", OptionId::list, false, kUndo},
    {"--help", OptionId::help, false, kAll},
    {"--version", OptionId::version, false, kAll},
};

// Gives 0 for a command without options of its own, and 0 matches no mask in the table.
unsigned CommandBit(CliCommand command)
{
    switch (command) {
        case CliCommand::rename:
            return kRename;
        case CliCommand::setDate:
            return kSetDate;
        case CliCommand::undo:
            return kUndo;
        default:
            return 0;
    }
}

// Compares the whole name, so abbreviations such as "--dry" are unknown. The result points into
// the constant table and is null when nothing matches.
const OptionDef* FindOption(std::string_view name)
{
    for (const OptionDef& def : kOptions) {
        if (def.strName == name)
            return &def;
    }
    return nullptr;
}

}  // namespace

// The number must fill the whole text: "12abc" has digits, but reading ends at position 2 of 5, so
// it is refused.
std::optional<int32_t> ParseStrictInt32(std::string_view text)
{
    // One above the largest magnitude, so that anything beyond the range is caught.
    const DecimalPrefix number = ReadDecimal(text, uint64_t(1) << 32);
    if (number.nDigits == 0 || number.nEnd != text.size())
        return std::nullopt;
    // Clamped to the 64-bit limits, not the 32-bit ones: otherwise 3000000000 would turn into
    // 2147483647 and pass the range check below.
    const int64_t nValue = ClampDecimal(number, INT64_MIN, INT64_MAX);
    if (nValue < std::numeric_limits<int32_t>::min() ||
        nValue > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(nValue);
}

std::optional<CDateValue> ParseDisplayDate(std::string_view text, std::string& strError)
{
    // Positions of the separators in "DD.MM.YYYY HH:MM:SS"; all others are digits.
    constexpr std::string_view kShape = "00.00.0000 00:00:00";
    // The length is compared first, so the loop can index text by the positions of kShape; it
    // stops at the first mismatch.
    bool bShape = text.size() == kShape.size();
    for (size_t i = 0; bShape && i < kShape.size(); ++i)
        bShape = kShape[i] == '0' ? IsDigit(text[i]) : text[i] == kShape[i];
    if (!bShape) {
        strError = Quoted(text) +
                   " hat nicht die Form TT.MM.JJJJ hh:mm:ss (zum Beispiel "
                   "„05.03.2011 14:07:09“).";
        return std::nullopt;
    }
    // Relies on the shape check above, since it takes each character for a digit without testing.
    // Four digits give at most 9999, which fits uint16_t. For "05.03.2011 14:07:09", number(6, 4)
    // reads 2011.
    auto number = [&](size_t nPos, size_t nDigits) {
        uint16_t n = 0;
        for (size_t i = nPos; i < nPos + nDigits; ++i)
            n = static_cast<uint16_t>(n * 10 + (text[i] - '0'));
        return n;
    };
    CDateValue value;
    // The parts are passed year first, though the text has the day first. Digits in the right
    // places may still name no real date, so SetParts decides.
    if (!value.SetParts(number(6, 4), number(3, 2), number(0, 2), number(11, 2), number(14, 2),
                        number(17, 2))) {
        strError = Quoted(text) + " ist kein gültiges Datum mit Uhrzeit (Jahre 100 bis 9999).";
        return std::nullopt;
    }
    return value;
}

// argv starts after the program name, so argv[0] is the command. Arguments are judged from left to
// right: help or version ends the reading at once and leaves later arguments unchecked, while an
// error before it is reported instead.
bool ParseCommandLine(int argc, const char* const* argv, CliOptions& options, std::string& strError)
{
    // Starts from the defaults, so nothing from an earlier call stays in options and what is not
    // given keeps its default.
    options = CliOptions();
    if (argc < 1) {
        strError = "Kein Befehl angegeben.";
        return false;
    }
    const std::string_view command = argv[0];
    if (command == "--help" || command == "-h") {
        options.command = CliCommand::help;
        return true;
    }
    if (command == "--version") {
        options.command = CliCommand::version;
        return true;
    }
    if (command == "rename") {
        options.command = CliCommand::rename;
    } else if (command == "set-date") {
        options.command = CliCommand::setDate;
    } else if (command == "correction") {
        options.command = CliCommand::correction;
    } else if (command == "undo") {
        options.command = CliCommand::undo;
    } else if (!command.empty() && command[0] == '-') {
        // An option before the command, as in "--dry-run rename", gets a message that names the
        // expected order.
        strError = "Unbekannte Option " + Quoted(command) + "; zuerst kommt der Befehl.";
        return false;
    } else {
        strError = "Unbekannter Befehl " + Quoted(command) + ".";
        return false;
    }

    // Two is the most a command takes (correction); a third is refused in the loop, and a second
    // one for the other commands after it.
    std::string_view positionals[2];
    int nPositionals = 0;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The size is tested before arg[0], so an empty argument is not indexed. It counts as a
        // positional and is refused later by the command that reads it.
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" is a name like any other.
            if (nPositionals == 2) {
                strError = "Überzähliges Argument " + Quoted(arg) + ".";
                return false;
            }
            positionals[nPositionals++] = arg;
            continue;
        }
        if (arg == "--") {
            // Only the first "--" is dropped; after it, even another "--" or "-Bilder" is a
            // positional.
            bOptionsEnded = true;
            continue;
        }
        if (arg == "-h") {
            options.command = CliCommand::help;
            return true;
        }
        // "--name=value" or "--name value".
        const size_t nEquals = arg.find('=');
        // Without '=', nEquals is npos and substr yields the whole argument. Only the first '='
        // separates, so "--postfix=a=b" has the value "a=b".
        const std::string_view name = arg.substr(0, nEquals);
        const OptionDef* pDef = FindOption(name);
        if (!pDef) {
            strError = "Unbekannte Option " + Quoted(name) + ".";
            return false;
        }
        // Help and version come before the command test, which would refuse them for correction,
        // whose bit is 0.
        if (pDef->id == OptionId::help) {
            options.command = CliCommand::help;
            return true;
        }
        if (pDef->id == OptionId::version) {
            options.command = CliCommand::version;
            return true;
        }
        // For set-date (2), --correction has the mask 3 and passes, as 3 & 2 is 2; --postfix has
        // the mask 1 and is refused, as 1 & 2 is 0.
        if (!(pDef->nCommands & CommandBit(options.command))) {
            strError = "Die Option " + std::string(name) + " gilt nicht für den Befehl " +
                       std::string(command) + ".";
            return false;
        }
        std::string_view value;
        if (pDef->bTakesValue) {
            if (nEquals != std::string_view::npos) {
                // "--postfix=" gives an empty value, which is not the same as a missing one.
                value = arg.substr(nEquals + 1);
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like, so that "--correction -3600"
                // works. Advancing i keeps the loop from reading it again as an option.
                value = argv[++i];
            } else {
                strError = "Die Option " + std::string(name) + " braucht einen Wert.";
                return false;
            }
        } else if (nEquals != std::string_view::npos) {
            // Refused rather than ignored: "--dry-run=no" would otherwise switch the dry run on.
            strError = "Die Option " + std::string(name) + " nimmt keinen Wert.";
            return false;
        }

        // Each case only stores its value, so of an option given twice the last value holds.
        switch (pDef->id) {
            case OptionId::pattern:
                // Exactly one character is allowed, so "" and "05" are refused as well. The limit
                // 5 is also written out in the message and the help, so a pattern added to the
                // table needs all three changed.
                if (value.size() != 1 || value[0] < '0' || value[0] > '5') {
                    strError =
                        "--pattern erwartet eine Zahl von 0 bis 5, nicht " + Quoted(value) + ".";
                    return false;
                }
                options.nameOptions.nFormatIndex = value[0] - '0';
                break;
            case OptionId::withName:
                options.nameOptions.bMitDateiname = true;
                break;
            case OptionId::postfix:
                options.nameOptions.strPostFix = DecodeUtf8(value);
                break;
            case OptionId::correction:
                if (const std::optional<int32_t> n = ParseStrictInt32(value)) {
                    options.nameOptions.nKorrekturzeit = *n;
                } else {
                    strError =
                        "--correction erwartet eine ganze Zahl von Sekunden zwischen "
                        "-2147483648 und 2147483647, nicht " +
                        Quoted(value) + ".";
                    return false;
                }
                break;
            case OptionId::dryRun:
                options.bDryRun = true;
                break;
            case OptionId::list:
                options.bList = true;
                break;
            // Both have returned above; the labels keep the switch complete, so that a compiler
            // can warn about an OptionId without a case.
            case OptionId::help:
            case OptionId::version:
                break;
        }
    }

    if (options.command == CliCommand::correction) {
        // Each date with its time must be one argument, hence the quotes in the message. Unquoted,
        // the spaces make four arguments, and the loop already refuses the third.
        if (nPositionals != 2) {
            strError =
                "Der Befehl correction braucht zwei Zeitpunkte: "
                "\"TT.MM.JJJJ hh:mm:ss\" \"TT.MM.JJJJ hh:mm:ss\".";
            return false;
        }
        // ParseDisplayDate has filled strError when it fails, so its message goes out unchanged,
        // and of two bad dates the first is reported.
        std::optional<CDateValue> from = ParseDisplayDate(positionals[0], strError);
        if (!from)
            return false;
        std::optional<CDateValue> to = ParseDisplayDate(positionals[1], strError);
        if (!to)
            return false;
        options.dtFrom = *from;
        options.dtTo = *to;
        return true;
    }
    // Only rename, set-date and undo get this far, and they take one positional at most.
    if (nPositionals == 2) {
        strError = "Überzähliges Argument " + Quoted(positionals[1]) + ".";
        return false;
    }
    if (options.command == CliCommand::undo) {
        // Without a number nRun keeps its default 0, which stands for the last run.
        if (nPositionals == 0)
            return true;
        const DecimalPrefix number = ReadDecimal(positionals[0], UINT32_MAX, false);
        // "17x" fails because reading ends before the text does. Zero is refused because nRun uses
        // it for the last run: "undo 0" would otherwise undo that one instead of being reported.
        if (number.nDigits == 0 || number.bCapped || number.nEnd != positionals[0].size() ||
            number.nMagnitude == 0 || number.nMagnitude > UINT32_MAX) {
            strError = "Ein Lauf wird mit seiner Nummer angegeben (wandeltag-cli undo --list), "
                       "nicht mit " +
                       Quoted(positionals[0]) + ".";
            return false;
        }
        // Nothing is lost in the cast, as larger magnitudes were refused above.
        options.nRun = static_cast<uint32_t>(number.nMagnitude);
        return true;
    }
    // An empty argument counts as a missing directory, as when a script passes a quoted variable
    // that is not set. The full stop is added to the text from the string table.
    if (nPositionals == 0 || positionals[0].empty()) {
        strError = EncodeUtf8(LoadStringText(IDS_KEIN_VERZEICHNIS)) + ".";
        return false;
    }
    // Only decoded here; whether the directory exists is not part of reading the command line.
    options.strDir = DecodeUtf8(positionals[0]);
    return true;
}

std::string HelpText()
{
    // The patterns come from the table the job uses, so the help cannot name others.
    std::string patterns;
    for (size_t i = 0; i < DateFormatTable.size(); ++i) {
        std::string entry = std::to_string(i) + " = " + EncodeUtf8(DateFormatTable[i]);
        // Two patterns share a line: an even index starts it and pads its entry to 24 bytes, or
        // adds one space if the entry is longer, and an odd index ends it. An odd number of
        // patterns would therefore leave the last line open and run it into the help text that
        // follows.
        if (i % 2 == 0)
            patterns += "                         " + entry +
                        std::string(entry.size() < 24 ? 24 - entry.size() : 1, ' ');
        else
            patterns += entry + "\n";
    }
    // A raw string, so the backslashes in the part about escapes are printed as typed. The text
    // must not contain a closing parenthesis directly followed by a double quote, which would end
    // it.
    std::string text = R"(Aufruf:
  wandeltag-cli rename VERZEICHNIS [--pattern N] [--with-name] [--postfix TEXT]
                                   [--correction SEKUNDEN] [--dry-run]
  wandeltag-cli set-date VERZEICHNIS [--correction SEKUNDEN] [--dry-run]
  wandeltag-cli correction "TT.MM.JJJJ hh:mm:ss" "TT.MM.JJJJ hh:mm:ss"
  wandeltag-cli undo [--list] [--dry-run] [LAUF]
  wandeltag-cli --help
  wandeltag-cli --version

Befehle:
  rename      Benennt alle Dateien des Verzeichnisses (ohne Unterverzeichnisse) nach
              ihrem Änderungsdatum um. Ein schon vergebener Name erhält einen Zähler.
                wandeltag-cli rename ~/Bilder --pattern 0
  set-date    Liest aus jedem Dateinamen ein Datum und schreibt es als Änderungsdatum
              in die Datei.
                wandeltag-cli set-date ~/Bilder
  correction  Gibt die Sekunden vom ersten bis zum zweiten Zeitpunkt aus, als
              Korrekturzeit für --correction.
                wandeltag-cli correction "05.03.2011 14:07:09" "05.03.2011 15:07:09"
  undo        Macht einen Lauf von rename oder set-date rückgängig (ohne LAUF den
              letzten): jede Datei erhält ihren alten Namen oder ihr altes
              Änderungsdatum zurück, wenn sie noch so ist, wie der Lauf sie hinterlassen
              hat; sonst bleibt sie, wie sie ist, und eine Zeile sagt, warum. Nichts wird
              überschrieben. Die letzten 20 Läufe sind im Journal neben der
              Einstellungsdatei verzeichnet.
                wandeltag-cli undo --list
                wandeltag-cli undo 17

Optionen:
  --pattern N          Datumsmuster 0 bis 5 (Vorgabe 0), nur für rename:
@PATTERNS@                         wandeltag-cli rename ~/Bilder --pattern 4
  --with-name          Hängt "_" und den alten Dateinamen (ohne Endung) an das Datum an,
                       nur für rename.
                         wandeltag-cli rename ~/Bilder --with-name
  --postfix TEXT       Fester Text nach dem Datum (und dem alten Namen), nur für rename.
                         wandeltag-cli rename ~/Bilder --postfix _Urlaub
  --correction SEKUNDEN
                       Korrekturzeit in ganzen Sekunden (Vorgabe 0), negativ = früher.
                         wandeltag-cli set-date ~/Bilder --correction -3600
  --dry-run            Ändert nichts und zeigt die Vorschau: eine Zeile je Datei, die
                       Spalten durch TAB getrennt (rename: Änderungsdatum, alter Name,
                       neuer Name; set-date: Name, gebildetes Datum, Ok/Fehler). Die
                       Anzahl der Dateien steht auf der Standardfehlerausgabe.
                         wandeltag-cli rename ~/Bilder --pattern 1 --dry-run
                       Mit undo: zeigt, was rückgängig gemacht würde.
  --list               Nur für undo: zeigt die verzeichneten Läufe, eine Zeile je Lauf
                       (Nummer, Datum, Auftrag, Anzahl der Dateien, Verzeichnis).
                         wandeltag-cli undo --list
  --help               Zeigt diese Hilfe.
                         wandeltag-cli --help
  --version            Zeigt die Version.
                         wandeltag-cli --version
  --                   Alles Weitere ist kein Optionsname (für Verzeichnisse mit "-").
                         wandeltag-cli rename --dry-run -- -Bilder

Ohne --dry-run wird der Auftrag sofort und ohne Rückfrage ausgeführt.

In der Ausgabe steht \\ für einen Rückstrich, \t für einen Tabulator, \n für einen
Zeilenumbruch und \xNN für jedes andere Steuerzeichen und jedes Byte, das kein
gültiges UTF-8 ist.

Rückgabewert:
  0  alle Dateien erledigt
  1  mindestens eine Datei nicht umbenannt (rename), unter Fehler gezählt (set-date)
     oder nicht zurückgesetzt (undo)
  2  falscher Aufruf, ungültige Korrekturzeit, Verzeichnis fehlt oder nicht lesbar,
     ungültiges Datum, kein solcher Lauf (undo)
  3  set-date wurde bei einer Datei abgebrochen
)";
    // The 10 is the length of the mark and must change with it. The mark has to be present in the
    // text: otherwise find returns npos and replace throws std::out_of_range.
    text.replace(text.find("@PATTERNS@"), 10, patterns);
    return text;
}
