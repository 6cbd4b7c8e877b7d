#pragma once

#include <map>
#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Shop.h"

// The shops by shop id; the registry owns them. The world server loads none at run time.
// Main thread only (or under the script lock).
class ShopSet {
public:
    typedef std::map<Engine::Int32, std::unique_ptr<Shop>> ShopMap;

    ShopSet();
    ~ShopSet();
    ShopSet(const ShopSet&) = delete;
    ShopSet& operator=(const ShopSet&) = delete;

    // The component while it exists, else null.
    static ShopSet* getInstance();

    Shop* getShop(Engine::Int32 id) const;
    const ShopMap& getAllShops() const { return mShops; }
    // Destroys every shop with its twin.
    void clearAllShops();

    // Whether "shops.txt" exists in the folder (the folder text followed by the file name).
    static bool isConfigReady(const char* folder);
    // Reads "shops.txt" of the folder (shop id, talk NPC id, name, commodity file of the same
    // folder) and merges the shops into the registry by id: a registered shop takes the new
    // values and keeps its twin; shops the file does not name stay. False, with the registry
    // unchanged, without the NPC registry, for an unreadable file, a talk NPC the NPC registry
    // does not know, a commodity file that does not load or an id repeated in the file.
    [[nodiscard]] bool loadShops(const char* folder);

private:
    static ShopSet* mInstance;

    ShopMap mShops;
    Engine::ConsoleLogger mLogger;
};
