#include "Engine/ConsoleLogWriter.h"
#include "Engine/ServerApplication.h"
#include "Engine/ServerHeap.h"
#include "Projects/Worldhost/Worldhost.h"

int main(int argc, char** argv) {
    Engine::prepareServerHeap(argv);
    int code;
    bool normalExit;
    // Log lines leave the frame through the writer thread.
    Engine::ConsoleLogWriter::start();
    {
        Worldhost app;
        code = Engine::runApplication(app, argc, argv);
        normalExit = app.isNormalExit();
    }
    // A stop forced by a fatal signal did not save the world: say so to whoever restarts us.
    if (code == 0 && !normalExit) code = Worldhost::kAbnormalExitCode;
    Engine::ConsoleLogWriter::stop();
    return code;
}
