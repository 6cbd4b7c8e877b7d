#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// The local ports of this process's IPv4 sockets that are connected to remotePort, found by
// asking every open descriptor. A test that holds one client connection to a listener learns
// the port the listener sees that client come from.
inline std::vector<std::uint16_t> localPortsConnectedTo(std::uint16_t remotePort) {
    std::vector<std::uint16_t> ports;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return ports;
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        if (peer.sin_family != AF_INET || ntohs(peer.sin_port) != remotePort) continue;
        sockaddr_in self{};
        length = sizeof self;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) != 0) continue;
        ports.push_back(ntohs(self.sin_port));
    }
    closedir(dir);
    return ports;
}
