// The application object: prepares Qt and the settings path, then runs the mode selection.
#pragma once

#include <QApplication>
#include <QTranslator>

class CDlgAuswahl;
class OsLayer;

class CWandeltagApp {
public:
    // The program works on files and settings through os.
    CWandeltagApp(OsLayer& os, int& argc, char** argv);
    ~CWandeltagApp();

    // Runs the start sequence; the program lives inside the mode selection's modal loop
    // and ends when that dialog is cancelled. Returns the process exit code.
    int Run();

    // The mode-selection dialog while it runs, else nullptr.
    CDlgAuswahl* m_pMainWnd = nullptr;

    // Loads Qt's own German texts for the standard buttons and dialogs. Returns false
    // when the translation is not installed (the English texts stay).
    static bool InstallGermanTranslation(QCoreApplication& app, QTranslator& translator);

private:
    // Always false: no message loop of the application's own follows the dialog.
    bool InitInstance();

    OsLayer& m_os;
    QApplication m_app;
    QTranslator m_translator;
};
