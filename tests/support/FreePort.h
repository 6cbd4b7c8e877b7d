#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

// Holds a picked port for the life of this process: an exclusive lock on a file named after
// the port, in a folder every test process shares. Another picker (in this process or one
// running beside it) cannot take the lock and passes the port over. The lock goes with the
// process, so nothing needs cleaning up.
inline bool holdPickedPort(int port) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                               "/gs-test-ports";
    mkdir(folder.c_str(), 0777);
    const std::string path = folder + "/" + std::to_string(port);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return true;  // no shared folder: the bind check below still applies
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;  // the descriptor stays open, and the lock with it
}

// A free TCP port on 127.0.0.1 (0 when none could be had). It is drawn at random below the
// system's ephemeral range, so that neither the outgoing connections nor the port-0
// listeners of tests running beside this one can be handed the same port before the caller
// binds it; a port another test process has picked and still runs with is passed over, as
// is one this process picked before, and a port that does not bind now is skipped.
inline int pickFreePort() {
    int ephemeralLow = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    if (!(range >> ephemeralLow) || ephemeralLow <= 12000) ephemeralLow = 32768;
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(10000, ephemeralLow - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(random);
        if (!holdPickedPort(port)) continue;
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (bound) return port;
    }
    return 0;
}
