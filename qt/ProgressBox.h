// The window of a run or an undo that lasts: "Datei N von M:", the name of the file being
// worked on, a bar and "Abbrechen", modal to its owner and titled with the owner's caption.
#pragma once

#include <cstddef>
#include <string_view>

#include <QtGlobal>

class QProgressDialog;
class QWidget;

class CProgressBox {
public:
    // Opens the window over the middle of pOwner.
    CProgressBox(QWidget* pOwner, size_t nAll);
    // Closes the window.
    ~CProgressBox();
    CProgressBox(const CProgressBox&) = delete;
    CProgressBox& operator=(const CProgressBox&) = delete;

    // nDone of nAll files are done and strCurrent (ready to show) is next. Shows it a few
    // dozen times a second at most, however fast the files go by, and handles the events
    // waiting in between, "Abbrechen" among them. False once the user has pressed it.
    bool Update(size_t nDone, size_t nAll, std::u16string_view strCurrent);

private:
    QProgressDialog* m_pDialog;
    qint64 m_nShownMs = -1;  // when the window was last brought up to date
};
