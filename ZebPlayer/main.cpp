// The program's entry: the application object, the start, the event loop and the stop.

#include <memory>

#include "globalapplication.h"
#include "programstart.h"
#include "zebplayer.h"

int main(int argc, char *argv[]) {
    int code = 0;
    {
        SetProgramSurfaceFormat();
        GlobalApplication application(argc, argv);
        std::unique_ptr<ZebPlayer> window;
        code = ProgramStart(argc, argv, window);
        if (code == 0) {
            application.exec();
            ProgramStop(window);
        }
    }
    // The middleware's tasks end with the process; static destructors must not run under them.
    ProgramExit(code);
}
