#pragma once

#include <map>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Gift definitions by gift id (a JSON text each), and the gift boxes made from them: items of
// type IMT_Box whose id is the gift id and whose twin carries the content in "s_Content".
// The world server loads no definitions: every box carries "{}". Main thread only (or under
// the script lock).
class GiftSet {
public:
    struct Info {
        Engine::Int32 mGiftID = -1;
        std::string mGiftContent;
    };

    GiftSet();
    ~GiftSet();
    GiftSet(const GiftSet&) = delete;
    GiftSet& operator=(const GiftSet&) = delete;

    // The component while it exists, else null.
    static GiftSet* getInstance();

    // The registered gift, or a shared record with id -1 and no content.
    const Info& getGiftInfo(Engine::Int32 giftID) const;
    bool isGiftIDValid(Engine::Int32 giftID) const { return mGifts.count(giftID) != 0; }
    // Inserts the gift or replaces its content.
    void updateGiftInfo(Engine::Int32 giftID, const char* content);
    void clearGifts() { mGifts.clear(); }

    // A box of the gift in the item pool (with the given UUID, a new one when null): its pool
    // index, -1 without the pool, without a box template in the catalogue, with the pool full,
    // or when the content cannot be given to the twin (the box is then removed again).
    Engine::Int32 createBox(Engine::Int32 giftID, const char* uuid);

    // Whether the file exists.
    static bool isConfigReady(const char* path);
    // Rows of gift id and content (JSON). False at an unreadable table, content that does not
    // parse or an id repeated in the file; the rows stored before stay.
    [[nodiscard]] bool loadGifts(const char* path);
    // Writes nothing: false.
    bool saveGifts(const char* path);
    // Whether the text parses as JSON (comments allowed); a failure is logged.
    bool checkGiftContentValid(const char* text);

private:
    static GiftSet* mInstance;

    std::map<Engine::Int32, Info> mGifts;
    Engine::ConsoleLogger mLogger;
};
