#include "Projects/Worldhost/Script/ServerDefault.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Tools.h"
#include "PyProxy.h"

namespace {

namespace bp = boost::python;

// A write slower than this is logged, so that slow disks show up (ms).
constexpr long kSlowWriteMs = 10;
// The file a value is written to before it replaces the key's file. Base64 never writes a
// ".", so no key's file can have this name.
const char kWritingFile[] = ".writing";

// Closes a C file when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
typedef std::unique_ptr<std::FILE, FileCloser> File;

}  // namespace

const char* const ServerDefault::kDefaultFolder = "data/python_settings/";

ServerDefault* ServerDefault::mInstance = nullptr;

ServerDefault::ServerDefault()
    : mSettings(std::make_unique<Cache>()),
      mServerID(-1),
      mFolder(kDefaultFolder),
      mLogger("ServerDefault") {
    mInstance = this;
}

ServerDefault::~ServerDefault() {
    if (mInstance == this) {
        mInstance = nullptr;
    }
    if (mSettings->empty()) {
        return;
    }
    if (Py_IsInitialized()) {
        releaseCache();
    } else {
        // The values died with the interpreter: touching their counts now would write into
        // freed memory, so the cache is given up unreleased.
        (void)mSettings.release();
    }
}

ServerDefault* ServerDefault::getInstance() { return mInstance; }

bool ServerDefault::startup(Engine::Int32 serverID, const char* base) {
    mServerID = serverID;
    mFolder = std::string(base != nullptr ? base : "") + "svr_" + std::to_string(serverID) + "/";
    createDirs(mFolder.c_str());
    return Engine::FileUtils::canAccessPath(mFolder.c_str());
}

void ServerDefault::shutdown() { releaseCache(); }

void ServerDefault::releaseCache() {
    PythonEngine::GIL gil;
    mSettings->clear();
}

std::string ServerDefault::fileNameOf(const std::string& name) {
    std::string encoded =
        Engine::StringUtils::b64Encode(reinterpret_cast<const unsigned char*>(name.data()),
                                       static_cast<Engine::Int32>(name.size()));
    // A "/" would name a file in a folder that does not exist.
    for (char& c : encoded) {
        if (c == '/') {
            c = '_';
        }
    }
    return encoded;
}

bp::object ServerDefault::getSetting(const char* name) {
    if (name == nullptr) {
        return bp::object();
    }
    Cache::const_iterator cached = mSettings->find(name);
    if (cached != mSettings->end()) {
        return cached->second;
    }

    const std::string path = mFolder + fileNameOf(name);
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return bp::object();
    }
    struct stat status;
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        return bp::object();
    }
    std::vector<char> data;
    try {
        data.resize(static_cast<size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        mLogger.error("No more memory.");
        return bp::object();
    } catch (const std::length_error&) {
        mLogger.error("No more memory.");
        return bp::object();
    }
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size()) {
        mLogger.error("Read file %s failed: %s", path.c_str(), std::strerror(errno));
        return bp::object();
    }
    try {
        bp::object value = Engine::pickleLoad(data.data(), static_cast<int>(data.size()));
        (*mSettings)[name] = value;
        return value;
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return bp::object();
    }
}

void ServerDefault::setSetting(const char* name, const bp::object& value) {
    if (name == nullptr) {
        return;
    }
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    (*mSettings)[name] = value;

    try {
        // Pickled before anything is written, so that a value that cannot be pickled keeps
        // the key's earlier file.
        bp::object bytes = Engine::pickleDump(value);
        char* data = nullptr;
        Py_ssize_t size = 0;
        if (PyBytes_AsStringAndSize(bytes.ptr(), &data, &size) != 0) {
            bp::throw_error_already_set();
        }
        writeFile(mFolder + fileNameOf(name), data, static_cast<size_t>(size));
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }

    const long used = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    if (used > kSlowWriteMs) {
        mLogger.log("setSetting use time :%ld ms [%s]", used, name);
    }
}

bool ServerDefault::writeFile(const std::string& path, const char* data, size_t size) {
    const std::string writing = mFolder + kWritingFile;
    File file(std::fopen(writing.c_str(), "wb"));
    if (!file) {
        mLogger.error("Open file %s failed.", path.c_str());
        mLogger.error("%s: %s", writing.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file.get()) == size;
    const int writeError = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        mLogger.error("Write file %s failed: %s", path.c_str(),
                      std::strerror(written ? errno : writeError));
        std::remove(writing.c_str());
        return false;
    }
    if (std::rename(writing.c_str(), path.c_str()) != 0) {
        // Also a key whose file name the file system refuses (too long).
        mLogger.error("Open file %s failed.", path.c_str());
        mLogger.error("%s: %s", path.c_str(), std::strerror(errno));
        std::remove(writing.c_str());
        return false;
    }
    return true;
}
