#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// A private directory for one test's files, removed with everything in it at the end.
// Safe with tests running in parallel processes.
class ScratchDir {
public:
    ScratchDir() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gs-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) mPath = buffer.data();
        EXPECT_FALSE(mPath.empty()) << "mkdtemp failed";
    }
    ~ScratchDir() {
        if (mPath.empty()) return;
        std::string command = "rm -rf '" + mPath + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << mPath;
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return mPath; }

    // Writes bytes to the named file in the directory and returns its full path.
    std::string writeFile(const std::string& name, const std::string& bytes) const {
        std::string full = mPath + "/" + name;
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << "cannot write " << full;
        return full;
    }

private:
    std::string mPath;
};
