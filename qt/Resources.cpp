// Registration of the built-in resources.
#include "qt/Resources.h"

#include <QString>

// Outside any namespace: the registration function that Q_INIT_RESOURCE calls is global.
static void RegisterResources()
{
    static const bool bRegistered = [] {
        Q_INIT_RESOURCE(wandeltag);
        return true;
    }();
    (void)bRegistered;
}

QIcon ProgramIcon()
{
    RegisterResources();
    return QIcon(QStringLiteral(":/icons/wandeltag.svg"));
}
