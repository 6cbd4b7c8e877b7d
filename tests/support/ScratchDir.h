#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A private folder for one test's files, removed with everything in it at the end. Safe with
// tests running in parallel processes.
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
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
        if (error) ADD_FAILURE() << "cannot remove " << mPath << ": " << error.message();
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

    // Writes bytes to the named file (making its folders) and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string full = file(name);
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), error);
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << "cannot write " << full;
        return full;
    }

    // Makes the named folder (and its parents) and returns its full path.
    std::string makeDir(const std::string& name) const {
        const std::string full = file(name);
        std::error_code error;
        std::filesystem::create_directories(full, error);
        EXPECT_FALSE(error) << "cannot make " << full;
        return full;
    }

    // The named file's bytes ("" when it cannot be read).
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};

// A scratch folder that is the working folder while the object lives (for code that writes
// relative paths); the old working folder comes back before the folder is removed.
class ScratchWorkingDir : public ScratchDir {
public:
    ScratchWorkingDir() {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)) != nullptr) mOld = cwd;
        mEntered = !path().empty() && !mOld.empty() && chdir(path().c_str()) == 0;
        EXPECT_TRUE(mEntered) << "cannot enter " << path();
    }
    ~ScratchWorkingDir() {
        if (mEntered && chdir(mOld.c_str()) != 0) ADD_FAILURE() << "cannot return to " << mOld;
    }
    bool ok() const { return mEntered; }

private:
    std::string mOld;
    bool mEntered = false;
};
