#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

// A free TCP port on 127.0.0.1 (0 when none could be had). It is drawn at random below the
// system's ephemeral range, so that neither the outgoing connections nor the port-0
// listeners of tests running beside this one can be handed the same port before the caller
// binds it; a port that does not bind now is skipped. Another process could still take it
// first; the tests accept that small chance.
inline int pickFreePort() {
    int ephemeralLow = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    if (!(range >> ephemeralLow) || ephemeralLow <= 12000) ephemeralLow = 32768;
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(10000, ephemeralLow - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int port = pick(random);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (bound) return port;
    }
    return 0;
}
