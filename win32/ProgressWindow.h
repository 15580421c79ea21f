// The window of a run that lasts: "Datei N von M:", the name of the file being worked on, a
// bar and "Abbrechen". It is modal to its owner while it is open (the owner takes no input),
// and the run keeps every window of the thread answering by updating it between two files,
// which handles the messages waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "win32/DialogWindow.h"

class CProgressWindow : public CDialogWindow {
public:
    explicit CProgressWindow(HWND hOwner);
    // Closes the window and gives the owner its input back.
    ~CProgressWindow() override;

    // Shows the window over its owner with the owner's caption, and disables the owner.
    // False when it cannot be created; the run then goes on without it.
    bool Open();
    // nDone of nAll files are done and strCurrent is next. Shows it (a few dozen times a
    // second at most, however fast the files go by) and handles the messages waiting.
    // False once the user has pressed "Abbrechen".
    bool Update(size_t nDone, size_t nAll, std::u16string_view strCurrent);
    // As if "Abbrechen" had been pressed.
    void Cancel() { m_bCancelled = true; }
    bool Cancelled() const { return m_bCancelled; }

protected:
    BOOL OnInitDialog() override;
    // Enter, Escape, the close box and the button: the run stops; the window stays until
    // the run has ended.
    void OnOK() override { Cancel(); }
    void OnCancel() override { Cancel(); }

private:
    void Show(size_t nDone, size_t nAll, std::u16string_view strCurrent);
    void HandleMessages();

    bool m_bCancelled = false;
    bool m_bOwnerDisabled = false;
    uint64_t m_nShownAt = 0;
    bool m_bShown = false;
};

// A count as German texts write it, with a point between groups of three digits.
std::u16string GroupedNumber(uint64_t n);
