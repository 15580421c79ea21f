// Entry point of the Wandeltag program.
#include "app/WandeltagApp.h"

int main(int argc, char** argv)
{
    CWandeltagApp app(argc, argv);
    return app.Run();
}
