// The program's texts by number, as the dialogs and messages use them.
#pragma once

#include <string_view>

enum StringId : int {
    IDS_ABOUTBOX = 101,
    IDS_FRAGE_UMBENENNEN = 200,
    IDS_KEIN_VERZEICHNIS = 201,
    IDS_FERTIG_UMBENANNT = 202,
    IDS_FROMWANDELTAG = 203,
    IDS_FROMTAGWANDEL = 204,
    IDS_ORIG_WANDELTAG = 205,
    IDS_ORIG_TAGWANDEL = 206,
    IDS_FRAGE_DATUM = 207,
    IDS_FERTIG_DATUM = 208,
    IDS_DATEIEN_GEFUNDEN = 209,
};

// The text of a string id; empty for an unknown id.
std::u16string_view LoadStringText(int nId);
