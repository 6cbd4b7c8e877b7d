#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/UUIDIndex.h"
#include "PyProxy.h"

// A fixed pool of world objects of type T (a PoolObject) with script twins, sized once at
// start-up; slots are reused, never moved. The shared body of the role, pet and item pools,
// which give its operations their own names; the one pool of each T is reachable through
// instance() while it exists. Main thread only (or under the script lock: taking and freeing
// slots creates and releases twins).
template <typename T>
class LoosePool {
public:
    LoosePool(const LoosePool&) = delete;
    LoosePool& operator=(const LoosePool&) = delete;

    Engine::Int32 getUsed() const { return mByUUID.size(); }
    Engine::Int32 getTotal() const { return static_cast<Engine::Int32>(mObjects.size()); }

protected:
    // loggerName names the pool's logger, kind the objects in its messages ("role").
    LoosePool(const char* loggerName, const char* kind) : mLogger(loggerName), mKind(kind) {
        sInstance = this;
    }
    ~LoosePool() {
        clearSlots();
        if (sInstance == this) {
            sInstance = nullptr;
        }
    }

    static LoosePool* instance() { return sInstance; }

    // Builds count free slots.
    [[nodiscard]] bool initSlots(Engine::Int32 count) {
        if (count <= 0 || !mObjects.empty()) {
            mLogger.error("Invalid %s pool size %d.", mKind, count);
            return false;
        }
        if (!mByUUID.init(count)) {
            mLogger.error("No memory for the %s pool's UUID index of %d.", mKind, count);
            return false;
        }
        mObjects.reserve(static_cast<size_t>(count));
        for (Engine::Int32 i = 0; i < count; ++i) {
            mObjects.push_back(std::make_unique<T>());
            mFree.push_back(count - 1 - i);
        }
        mUsed.assign(static_cast<size_t>(count), false);
        return true;
    }

    // Releases every object (and its twin).
    void clearSlots() {
        for (Engine::Int32 i = 0; i < getTotal(); ++i) {
            freeSlot(i);
        }
        mObjects.clear();
        mUsed.clear();
        mFree.clear();
        mByUUID.release();
    }

    // Takes a slot for an object with the given UUID (a new one when null) and gives it its
    // twin, an instance of className of module T::kScriptModule; then the slot's index and
    // UUID are set and the caller sets the rest. -1 when the pool is full, the UUID is taken
    // or the twin cannot be made (the script error is printed and the slot given back).
    // Without a running interpreter the object has no twin.
    Engine::Int32 takeSlot(const char* uuid, const char* className) {
        if (mFree.empty()) {
            return -1;
        }
        // A copy: the twin's script may change what uuid points at.
        const std::string key =
            uuid != nullptr ? std::string(uuid) : Engine::StringUtils::genUUID();
        const Engine::UInt32 hash = UUIDIndex::hashOf(key.c_str());
        if (findSlot(key.c_str(), hash) >= 0) {
            mLogger.error("Same uuid: %s", Engine::StringUtils::logText(key).c_str());
            return -1;
        }
        // Take the slot before the twin is made: its script constructor may create objects
        // of this pool too.
        Engine::Int32 index = mFree.back();
        mFree.pop_back();
        T* object = mObjects[static_cast<size_t>(index)].get();
        if (Py_IsInitialized() && !object->tryCreatePyObject(T::kScriptModule, className)) {
            object->clear();
            mFree.push_back(index);
            return -1;
        }
        mUsed[static_cast<size_t>(index)] = true;
        object->setIndex(index);
        object->setUUID(key.c_str());
        // A key longer than the object keeps is listed as kept.
        const bool whole = key.size() < static_cast<size_t>(T::kUUIDSize);
        mByUUID.insert(whole ? hash : UUIDIndex::hashOf(object->getUUID()), index);
        return index;
    }

    // Drops the object's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void freeSlot(Engine::Int32 index) {
        if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
            return;
        }
        T* object = mObjects[static_cast<size_t>(index)].get();
        // Releasing the twin can run script code: the slot counts as free for lookups
        // before, and is handed out again only after the object is clean.
        mUsed[static_cast<size_t>(index)] = false;
        mByUUID.erase(UUIDIndex::hashOf(object->getUUID()), index);
        object->clear();
        mFree.push_back(index);
    }

    T* getObject(Engine::Int32 index) const {
        if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
            return nullptr;
        }
        return mObjects[static_cast<size_t>(index)].get();
    }

    T* getObjectByUUID(const char* uuid) const {
        if (uuid == nullptr) {
            return nullptr;
        }
        return getObject(findSlot(uuid, UUIDIndex::hashOf(uuid)));
    }

private:
    // The slot listed under uuid (free or not), -1 when none.
    Engine::Int32 findSlot(const char* uuid, Engine::UInt32 hash) const {
        return mByUUID.find(uuid, hash, [this](Engine::Int32 slot) {
            return mObjects[static_cast<size_t>(slot)]->getUUID();
        });
    }

    static inline LoosePool* sInstance = nullptr;

    Engine::ConsoleLogger mLogger;
    const char* mKind;
    std::vector<std::unique_ptr<T>> mObjects;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFree;  // free slots, the next one last
    UUIDIndex mByUUID;                 // the slots taken, by their objects' UUIDs
};
