// The game program: connects the subsystems, hands the command line to the
// application object and runs it.

#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "platform/crt/LibraryLeaks.h"

int main(int argc, char** argv)
{
    EnterProgramFolder();
    InstallSubsystems();
    InstallWindowDrawing();
    CGameApp app(argc, argv);
    return app.Run();
}
