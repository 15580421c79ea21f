// Start sequence of the program.
#include "qt/WandeltagApp.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

#include "core/Profile.h"
#include "core/Undo.h"
#include "qt/DlgAuswahl.h"
#include "qt/KeyboardLook.h"
#include "qt/QtJobDialogView.h"
#include "qt/Resources.h"

CWandeltagApp::CWandeltagApp(OsLayer& os, int& argc, char** argv) : m_os(os), m_app(argc, argv)
{
    QApplication::setWindowIcon(ProgramIcon());
    ApplyKeyboardLook(m_app);
    // Big folders: previews are built away from the window, which never waits for them.
    QtJobDialogView::SetBackgroundPreviews(true);
    // The job dialogs and message boxes are German whatever the user's language.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

CWandeltagApp::~CWandeltagApp() = default;

bool CWandeltagApp::InstallGermanTranslation(QCoreApplication& app, QTranslator& translator)
{
    if (!translator.load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return app.installTranslator(&translator);
}

int CWandeltagApp::Run()
{
    InitInstance();
    return 0;
}

bool CWandeltagApp::InitInstance()
{
    InstallGermanTranslation(m_app, m_translator);
    InitProfileName(m_os);
    // A run cut off by a crash or a kill may have left a file under two names.
    RecoverCutOffRuns(m_os);

    CDlgAuswahl dlg(m_os);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
