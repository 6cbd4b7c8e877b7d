#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

#include "Projects/Worldhost/Tools.h"

// A fresh folder under /tmp, removed with what it holds when the object goes.
class TempDir {
public:
    TempDir() {
        char dir[] = "/tmp/gs_world_XXXXXX";
        if (mkdtemp(dir) != nullptr) mPath = dir;
    }
    ~TempDir() {
        if (!mPath.empty()) {
            const std::string command = "rm -rf '" + mPath + "'";
            if (system(command.c_str()) != 0) {
            }
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    // Writes text into the named file (making its folders) and returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) createDirs(file(name.substr(0, slash)).c_str());
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out << text;
        return file(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};
