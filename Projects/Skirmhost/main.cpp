/*
 * Runs one Skirmhost through the engine and destroys it before returning the exit code.
 */
#include "Engine/ServerApplication.h"
#include "Projects/Skirmhost/Skirmhost.h"

int main(int argc, char** argv) {
    int code;
    {
        Skirmhost host;
        code = Engine::runApplication(host, argc, argv);
    }
    return code;
}
