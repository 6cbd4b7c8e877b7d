#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Types.h"

class Player;

// Chat with its worker thread. The main thread queues the accepted lines (addMessage); the
// worker masks listed words and recognises private lines ("/name text"); the frame takes the
// finished lines (hasChatContent) and routes them. start() and stop() come from the main
// thread; run() polls isStop() so that stop() returns quickly.
class ChatSystem : public Engine::Thread {
public:
    enum Channel {
        C_Unknown = -1,
        C_World = 0,
        C_Activity = 1,
        C_Guild = 2,
        C_Private = 3,
        C_Horse = 4,
        C_Feedback = 5,
        C_HorseAdvanced = 6,
        C_GirlNotice = 7,
    };
    enum WorldChatType {
        WCT_Unknown = -1,
        WCT_Normal = 0,
        WCT_System = 1,
        WCT_Center = 2,
        WCT_MessageBox = 3,
    };
    enum PrivateChatType {
        PCT_Unknown = -1,
        PCT_OtherToSelf = 0,
        PCT_SelfToOther = 1,
        PCT_OtherOffline = 2,
    };

    // A queued input line.
    struct Message {
        Engine::Int32 mClientID = -1;
        Engine::Int8 mChannel = 0;
        std::string mMessage;
        std::string mName;  // the name the line is shown under
    };
    // A finished line; mReceiverName is set for a private line only.
    struct ChatContent {
        Engine::Int32 mClientID = -1;
        Engine::Int32 mChannel = 0;
        std::string mSenderName;
        std::string mReceiverName;
        std::string mMessage;
    };
    // A node of the word tree, keyed by packed code points; a word ends at a leaf.
    struct FilterMap {
        std::map<Engine::UInt32, std::unique_ptr<FilterMap>> mMap;
    };
    // A display override: the shown name and markup put before the text.
    struct FakeName {
        std::string mName;
        std::string mColor;
    };

    ChatSystem();
    ~ChatSystem() override;

    static ChatSystem* getInstance();

    // Main thread: queues a line of the player (a sender on the worker's ban list sees it
    // alone at once; feedback lines are dropped). A line beyond the player's rate goes to him
    // alone, as a banned sender's does, and is counted. Lines beyond the frame's bound wait,
    // in order, for the next frames; lines beyond kMaxQueuedLines are dropped.
    void addMessage(Player* player, signed char channel, const char* message);
    // Main thread: the oldest finished line; false when none waits.
    bool hasChatContent(ChatContent& content);

    // Main thread, before the lines are read: a player may send linesPerSecond lines a second
    // once he has spent a burst of `burst` lines; the frame hands the worker, and takes back
    // from it, at most linesPerFrame lines. Values below 1 leave the setting as it was.
    void setRate(Engine::Int32 linesPerSecond, Engine::Int32 burst, Engine::Int32 linesPerFrame);
    // Main thread, once a frame before its lines are routed or read: nowMs (ms) is the time
    // the rate reads until the next call; hands the worker the lines that waited, up to the
    // frame's bound.
    void startFrame(Engine::UInt64 nowMs);
    Engine::Int32 linesPerFrame() const { return mLinesPerFrame; }
    // Main thread: lines of players over their rate dropped so far.
    Engine::UInt64 droppedLines() const { return mDroppedLines; }

    void run() override;

    // Replaces the word tree with the first column of a tab table (header line first); false,
    // the tree unchanged, when the file cannot be read.
    bool loadFilterTable(const char* filename);
    void clearFilterTable();
    bool isConfigReady(const char* filename) const;
    void forbidChat(const char* name);
    void unforbidChat(const char* name);
    void fakeName(const char* name, char otherName, const char* colors);
    void unfakeName(const char* name);

    // Feeds one byte of UTF-8; true when it completes a code point, packed big-endian into
    // outputChar.
    static bool checkUTF8(unsigned char inputChar, Engine::UInt32& outputChar,
                          Engine::Int32& leftCount, Engine::Int32& maxCount);
    // The text with every listed word that the tree reaches to a leaf replaced by '*' bytes;
    // the bytes after the first '/' up to the next space are never masked.
    static std::string maskText(const FilterMap* root, const std::string& text);
    // A line beginning with '/' names its receiver: "/name text" sets mReceiverName and leaves
    // " text" as the message. False for a malformed private line (to be dropped).
    static bool readPrivateLine(ChatContent& content);

    // The bound of the lines waiting for the worker (handed to it or waiting for a frame).
    static constexpr std::size_t kMaxQueuedLines = 10000;
    // The rate's and the frame bound's defaults.
    static constexpr Engine::Int32 kDefaultLinesPerSecond = 2;
    static constexpr Engine::Int32 kDefaultBurst = 10;
    static constexpr Engine::Int32 kDefaultLinesPerFrame = 20;
    // Bytes of a line kept by addMessage.
    static constexpr std::size_t kMaxLineBytes = 102399;
    // How long the idle worker sleeps between looks, in ms.
    static constexpr Engine::UInt32 kIdleMs = 1;

    // Lines waiting for the worker: handed to it or waiting for a frame.
    std::size_t queuedLines();

private:
    // What is left of a player's rate: thousandths of a line, refilled linesPerSecond a
    // second up to the burst. A new player in the pool slot starts afresh.
    struct Allowance {
        std::string mName;
        Engine::Int64 mMilliLines = 0;
        Engine::UInt64 mSinceMs = 0;
        // Lines dropped since he last kept to the rate.
        Engine::UInt64 mDropped = 0;
    };

    // True when the player's rate admits one more line now (and spends it); counts a drop.
    bool admitLine(const Player& player);
    // Hands the line to the worker, or keeps it for a later frame beyond the frame's bound.
    void queueLine(Message&& message);
    // A line shown to its sender alone.
    static void echoToSender(const Player& player, signed char channel, const std::string& text);

    static ChatSystem* mInstance;

    Engine::ConsoleLogger mLogger;
    // Guards mMessages, mSearchMap, mForbiddens and mFakeNames.
    Engine::Mutex mMutex;
    std::deque<Message> mMessages;
    // Shared with the walking worker: a reload never frees a tree in use.
    std::shared_ptr<const FilterMap> mSearchMap;
    std::unordered_map<std::string, Engine::Int32> mForbiddens;
    std::unordered_map<std::string, FakeName> mFakeNames;
    // Guards mChatContents.
    Engine::Mutex mContentMutex;
    std::deque<ChatContent> mChatContents;

    // Main thread only
    Engine::Int32 mLinesPerSecond = kDefaultLinesPerSecond;
    Engine::Int32 mBurst = kDefaultBurst;
    Engine::Int32 mLinesPerFrame = kDefaultLinesPerFrame;
    Engine::UInt64 mNowMs = 0;
    // Lines handed to the worker in this frame.
    Engine::Int32 mHandedThisFrame = 0;
    // Accepted lines beyond the frame's bound, oldest first.
    std::deque<Message> mWaiting;
    // By player pool index.
    std::vector<Allowance> mAllowances;
    Engine::UInt64 mDroppedLines = 0;
};
