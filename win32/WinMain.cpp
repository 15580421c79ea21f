// Entry point of the Windows program Wandeltag.exe.
#include "platform/OsLayer.h"
#include "win32/WandeltagApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    KeepFreedMemoryForNextPass();
    CWandeltagApp app(SystemOsLayer());
    return app.Run();
}
