#include <curl/curl.h>

#include <cstdio>

#include "Engine/ServerApplication.h"
#include "Projects/Gatehost/Gatehost.h"

int main(int argc, char** argv) {
    // Once per process, before any worker makes its first transfer.
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        std::fprintf(stderr, "curl_global_init failed\n");
        return -1;
    }
    int code = 0;
    {
        Gatehost gatehost;
        code = Engine::runApplication(gatehost, argc, argv);
    }
    curl_global_cleanup();
    return code;
}
