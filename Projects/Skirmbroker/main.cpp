/*
 * Runs the broker and destroys it before main returns its code.
 */
#include "Engine/ServerApplication.h"
#include "Projects/Skirmbroker/Skirmbroker.h"

int main(int argc, char** argv) {
    int code;
    {
        Skirmbroker broker;
        code = Engine::runApplication(broker, argc, argv);
    }
    return code;
}
