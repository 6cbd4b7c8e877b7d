#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

// The nice value of each thread of a process, by thread id (threads that end while they are
// read are left out).
inline std::map<pid_t, int> threadNices(pid_t pid) {
    std::map<pid_t, int> nices;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const pid_t thread = static_cast<pid_t>(std::stoi(task.path().filename().string()));
        // -1 is also a nice value: only errno tells a thread that has gone apart.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        if (nice != -1 || errno == 0) nices[thread] = nice;
    }
    return nices;
}
