// What the program adds to the toolkit's look and feel for users of the keyboard: a focus
// frame on the focused push button (the default button looks the same with and without the
// focus otherwise), and a menu opened by a key (the Menu key, Shift+F10) starts with its
// first item selected, so that Enter chooses it at once.
#pragma once

class QApplication;

// Installs both on the application; call once after it is created.
void ApplyKeyboardLook(QApplication& app);
