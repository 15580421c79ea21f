// Entry point of the Wandeltag program.
#include "qt/WandeltagApp.h"
#include "platform/OsLayer.h"

int main(int argc, char** argv)
{
    KeepFreedMemoryForNextPass();
    CWandeltagApp app(SystemOsLayer(), argc, argv);
    return app.Run();
}
