// Numbers of the job dialogs' templates and controls, shared by the resource script and the
// code. Kept free of declarations so windres can read it.
#pragma once

// Templates.
#define IDD_WANDELTAG_DIALOG 102
#define IDD_KORREKTURZEIT 129
#define IDD_TAGWANDEL 131

// The program icon (its resource belongs to the application's script).
#define IDR_MAINFRAME 128

// Controls of both job dialogs.
#define IDC_VERZEICHNIS 1000
#define IDC_FORMAT 1001
#define IDC_POSTFIX 1002
#define IDC_STATIC_TEXT 1005
#define IDC_STATIC_BEISPIEL 1006
#define IDC_LIST 1010
#define IDC_KORREKTUR 1011
#define IDC_BERECHNEN 1012
#define IDC_MITDATEINAME 1024
// The folder button the program puts beside 1000 (not part of the templates).
#define IDC_ORDNERKNOPF 1040

// Controls of the calculator.
#define IDC_SEKUNDEN 1015
#define IDC_ORIGDATUM 1016
#define IDC_ORIGZEIT 1017
#define IDC_NEUDATUM 1018
#define IDC_NEUZEIT 1019
#define IDC_HINWEIS 1020
#define IDC_ORIGLABEL 1023

// The progress window of a lasting run.
#define IDD_FORTSCHRITT 133
#define IDC_FORTSCHRITT_ZAEHLER 1030
#define IDC_FORTSCHRITT_DATEI 1031
#define IDC_FORTSCHRITT_BALKEN 1032
