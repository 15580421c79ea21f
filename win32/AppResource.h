// Numbers of the mode selection's and the About box's resources: templates, controls, icon,
// the system-menu command and the string table.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_DLGAUSWAHL 130

// The program icon (the About box, the mode selection's window icons).
#define IDR_MAINFRAME 128

// Mode selection.
#define IDC_RADIO_UMBENENNEN 1021
#define IDC_RADIO_DATUM 1022
#define IDC_RADIO_UNDO 1023  // "Letzten Lauf rückgängig machen"

// About box.
#define IDC_STATIC_VERSION 1004
#define IDC_BTN_EMAIL 1008
#define IDC_BTN_WEB 1009

// The About item of the system menu. System menu commands carry their id in the upper 12
// bits; the lower four are the system's own.
#define IDM_ABOUTBOX 0x0010

// The string table. The program's code takes these numbers from core/StringTable.h; the
// resource compiler cannot read that enum, so it gets the same numbers here.
#ifdef RC_INVOKED
#define IDS_ABOUTBOX 101
#define IDS_FRAGE_UMBENENNEN 200
#define IDS_KEIN_VERZEICHNIS 201
#define IDS_FERTIG_UMBENANNT 202
#define IDS_FROMWANDELTAG 203
#define IDS_FROMTAGWANDEL 204
#define IDS_ORIG_WANDELTAG 205
#define IDS_ORIG_TAGWANDEL 206
#define IDS_FRAGE_DATUM 207
#define IDS_FERTIG_DATUM 208
#define IDS_DATEIEN_GEFUNDEN 209
#endif
