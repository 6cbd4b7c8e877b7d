#pragma once

#include <boost/python.hpp>
#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The scripts' settings store: any picklable script value under a text key, one file per key
// in a folder per server id, so that values survive restarts without a database. Values are
// cached after their first read or write; a key without a value is looked up on disk at every
// read. The file of a key is named by the key's Base64 text with "/" written as "_" and holds
// the value's pickle (protocol 2) alone.
//
// Main thread only, with the script lock held (scripts inside the frame, GM handlers holding
// the interpreter lock); shutdown and the destructor take the interpreter's lock themselves.
class ServerDefault {
public:
    // The store folder until startup.
    static const char* const kDefaultFolder;

    // Registers itself as the instance.
    ServerDefault();
    ~ServerDefault();
    ServerDefault(const ServerDefault&) = delete;
    ServerDefault& operator=(const ServerDefault&) = delete;

    // The instance, null after its destruction.
    static ServerDefault* getInstance();

    // Sets the store folder to base + "svr_<serverID>/" and makes it with every missing
    // parent; false when it is not there afterwards (the caller goes on either way).
    bool startup(Engine::Int32 serverID, const char* base);
    // Releases the cached values; call it while the interpreter still runs.
    void shutdown();

    // The value of the key (the cached object itself once read), None when there is none or
    // the file cannot be read (the reason is printed).
    boost::python::object getSetting(const char* name);
    // Caches the value under the key and writes it. The file is replaced whole: a value that
    // cannot be pickled, or a write that fails, leaves the key's earlier file as it was (the
    // value then lives in the cache for this run).
    void setSetting(const char* name, const boost::python::object& value);

    // The store folder, ending in "/".
    const std::string& getPath() const { return mFolder; }
    // The name of a key's file in the store folder.
    static std::string fileNameOf(const std::string& name);

private:
    typedef std::map<std::string, boost::python::object> Cache;

    // Writes bytes to the key's file through a temporary file in the store folder and a
    // rename; false (logged) when any step fails.
    bool writeFile(const std::string& path, const char* data, size_t size);
    void releaseCache();

    static ServerDefault* mInstance;

    // Holds script objects: emptied only while the interpreter runs.
    std::unique_ptr<Cache> mSettings;
    Engine::Int32 mServerID;
    std::string mFolder;
    Engine::ConsoleLogger mLogger;
};
