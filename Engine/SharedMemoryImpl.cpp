/*
 * Finds or creates a System V segment by name and maps it into the process. startup goes from the
 * name to a key file, from that file to an ftok key, and from the key to the segment, whose size
 * it checks before attaching. The members are set only once the attach has succeeded, so a failed
 * startup leaves the object detached. remove takes the same path from name to key but creates
 * nothing.
 */
#include "Engine/SharedMemoryImpl.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Engine/StringUtils.h"

namespace Engine {

namespace {

const char* const kDataFolder = "data";
const char* const kShmFolder = "data/shm";
const char* const kKeyPrefix = "data/shm/shm_";
// Folders, key files and segments are for the owner only: another account on the host must
// neither read the messages nor inject its own.
const mode_t kFolderMode = 0700;
const mode_t kKeyFileMode = 0600;
const int kSegmentMode = 0600;
// ftok uses the low 8 bits of the project id.
const unsigned int kProjectIdMask = 0xFF;

bool makeFolder(const char* path) {
    // A folder that is already there is fine, also when another process makes it at the same
    // moment.
    if (::mkdir(path, kFolderMode) == 0 || errno == EEXIST) return true;
    return false;
}

}  // namespace

SharedMemoryImpl::SharedMemoryImpl() : mLogger("SharedMemory") {}

SharedMemoryImpl::~SharedMemoryImpl() { shutdown(); }

bool SharedMemoryImpl::keyPath(const char* name, std::string& path) {
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return false;
    path = kKeyPrefix;
    path += name;
    return true;
}

int SharedMemoryImpl::keyOf(const std::string& path) {
    // ftok mixes this id with the inode and device of the key file, so a key file deleted and made
    // again can give another key for the same name.
    const int projectId = static_cast<int>(hashString(path) & kProjectIdMask);
    return static_cast<int>(::ftok(path.c_str(), projectId));
}

bool SharedMemoryImpl::makeKey(const std::string& path, int& key) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (!makeFolder(kDataFolder) || !makeFolder(kShmFolder)) {
            mLogger.error("cannot make the folder %s: %s", kShmFolder, std::strerror(errno));
            return false;
        }
        // The file stays empty, as only its identity matters. If another process creates it after
        // the stat above, O_EXCL fails with EEXIST and that file is used.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kKeyFileMode);
        if (fd < 0 && errno != EEXIST) {
            mLogger.error("cannot make the key file %s: %s", path.c_str(), std::strerror(errno));
            return false;
        }
        if (fd >= 0) ::close(fd);
    }
    key = keyOf(path);
    if (key == -1) {
        mLogger.error("cannot make the key of %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool SharedMemoryImpl::startup(const char* name, Int32 size) {
    // Detaches first, so that a repeated startup does not leave the earlier mapping behind; a
    // refused name or size therefore also ends with the object detached.
    shutdown();
    std::string path;
    if (!keyPath(name, path) || size <= 0) {
        mLogger.error("refused segment name or size %d", size);
        return false;
    }
    int key = -1;
    if (!makeKey(path, key)) return false;

    bool created = true;
    // IPC_EXCL makes the kernel decide who creates the segment: of several processes starting
    // together, one gets created = true and the others take the branch below.
    int id = ::shmget(key, static_cast<size_t>(size), IPC_CREAT | IPC_EXCL | kSegmentMode);
    if (id < 0 && errno == EEXIST) {
        created = false;
        // Size 0 finds the segment whatever its size, which leaves the comparison to the check
        // below.
        id = ::shmget(key, 0, 0);
    }
    if (id < 0) {
        mLogger.error("cannot get the segment of %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!created) {
        // Both ends must agree on the size; a segment of another size belongs to another
        // layout, and attaching to it would let the header point outside the memory.
        struct shmid_ds info;
        if (::shmctl(id, IPC_STAT, &info) != 0) {
            mLogger.error("cannot stat the segment of %s: %s", path.c_str(), std::strerror(errno));
            return false;
        }
        if (info.shm_segsz != static_cast<size_t>(size)) {
            mLogger.error("segment of %s has %zu bytes, expected %d", path.c_str(),
                          static_cast<size_t>(info.shm_segsz), size);
            return false;
        }
    }
    void* memory = ::shmat(id, nullptr, 0);
    // shmat reports failure as the address -1, not as null.
    if (memory == reinterpret_cast<void*>(-1)) {
        mLogger.error("cannot attach the segment of %s: %s", path.c_str(), std::strerror(errno));
        // Only a segment made by this call is removed again; an existing one belongs to its other
        // users too.
        if (created) ::shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    mSharedMemory = memory;
    mSharedMemorySize = size;
    mNewCreated = created;
    return true;
}

void SharedMemoryImpl::shutdown() {
    // The null test lets shutdown run twice, as it does when the destructor follows an explicit
    // call.
    if (mSharedMemory != nullptr) ::shmdt(mSharedMemory);
    mSharedMemory = nullptr;
    mSharedMemorySize = 0;
    mNewCreated = false;
}

bool SharedMemoryImpl::remove(const char* name) {
    std::string path;
    if (!keyPath(name, path)) return false;
    struct stat info;
    // Without a key file there is no key to look up, so a missing one counts as already removed.
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
    bool removed = true;
    const int key = keyOf(path);
    if (key != -1) {
        const int id = ::shmget(key, 0, 0);
        if (id >= 0)
            removed = ::shmctl(id, IPC_RMID, nullptr) == 0;
        else
            removed = errno == ENOENT;
    }
    // The key file goes last, because ftok needs it to find the segment.
    return ::unlink(path.c_str()) == 0 && removed;
}

}  // namespace Engine
