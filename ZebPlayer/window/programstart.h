#pragma once
// The program's start and stop around the event loop, shared by main and the whole-program tests.

#include <memory>

#include <QString>

class ZebPlayer;

// The value of the last "-korvel_test_server" or "/korvel_test_server" option that has one (the
// comparison is case-sensitive; a value is never taken as an option); null when there is none.
QString TestServerArgument(int argc, char **argv);

// OpenGL 4.1 core, double buffered, for the video view's shaders. Before the application object, so
// every context Qt makes (the shared one too) gets it.
void SetProgramSurfaceFormat();

// Everything after the application object up to the event loop: the single-instance guard, the
// application manager, the command line, the style sheet, "SystemInfo.txt", the play lists, the
// middleware's OS layer and event bus, the main window (shown), then the middleware, the CI stack
// and the playback engine. -1 when another instance runs (nothing else was started), else 0. From
// then on an exit() (Qt's when the display goes) saves as ProgramStop does, without touching the
// window, and ends as ProgramExit does with its status; a SIGTERM, SIGHUP or SIGINT closes the
// window and ends the event loop, so the stop runs as after the user's close.
int ProgramStart(int argc, char **argv, std::unique_ptr<ZebPlayer> &window);

// After the event loop: saves the lists and stops the USB link, posts the standby, destroys the
// window and closes the settings file. Waits up to a second for the standby to leave the tuner task,
// since the process ends right after without stopping the middleware's tasks.
void ProgramStop(std::unique_ptr<ZebPlayer> &window);

// Ends the process with the code without running static destructors under the live middleware
// tasks; output is flushed first.
[[noreturn]] void ProgramExit(int code);
