// Message boxes with the program's caption and icon rules.
#pragma once

#include <string_view>

#include <QString>

class QWidget;

enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};

// The application's name: the executable's base name. The caption of every box.
QString AppName();

// Shows a modal box owned by pOwner. Without an icon flag an OK box gets the exclamation
// icon and a Yes/No box the question icon. Returns IDOK, IDYES or IDNO (ui/Dialog.h).
int AfxMessageBox(QWidget* pOwner, const QString& text, unsigned nType = MB_OK);
int AfxMessageBox(QWidget* pOwner, std::u16string_view text, unsigned nType = MB_OK);
// An OK box with a second button beside OK (OK stays the default, Escape answers OK):
// IDOK, or IDEXTRA for the second button.
int AfxMessageBox(QWidget* pOwner, const QString& text, unsigned nType, const QString& extraButton);

// UTF-16 text of the core to a QString, and back. Lone surrogates (undecodable bytes of
// file names) survive both ways.
QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);
// A text as it may be shown: undecodable bytes appear as U+FFFD.
QString ToDisplayQString(std::u16string_view text);
