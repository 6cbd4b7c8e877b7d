/*
 * Connects a real network client to an in-process world server and gives tests helpers to send
 * messages into its handlers and read the replies. SetUp starts the listener, connects the client
 * and records the connection id in mGameClient. A test then binds a player and calls dispatch,
 * which hands the message straight to the handler instead of sending it over the socket, while
 * replies are read from mClient.
 */
#include "OnlineWorld.h"

#include "Projects/Worldhost/support/WorldhostProbe.h"

namespace {

constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 1048576;
constexpr Engine::Int32 kMaxRecvSize = 10240;
constexpr Engine::Int32 kClientBufferSize = 1048576;

}  // namespace

void OnlineWorld::SetUp() {
    WorldhostProbe probe(mApp);
    ASSERT_TRUE(mListener.start(probe, 2, kMaxPackSize, kMaxSendSize, kMaxRecvSize));
    mClient.reset(new Engine::Net::Client(kClientBufferSize, kClientBufferSize, true));
    const Engine::Int32 connection = mListener.connect(*mClient, kWaitMs);
    // A negative id means the connection failed; stopping here keeps it out of mGameClient.
    ASSERT_GE(connection, 0);
    mGameClient.setClientID(connection);
}

// TearDown runs before any member is destroyed, so the server shuts down while the pools and the
// client still exist.
void OnlineWorld::TearDown() { mApp.onShutdown(); }

void OnlineWorld::bindPlayer(Player* player) {
    // Both directions are set: the player leads to the connection, and the connection leads to the
    // player.
    player->setClientID(mGameClient.getClientID());
    mGameClient.setPlayerIndex(player->getIndex());
}

void OnlineWorld::writeRoleTemplates(const std::vector<std::vector<Engine::Int32>>& levelsByJob) {
    const char* header =
        "id\tjob\tlevel\tlife\tattack\tdefence\tcritical\tanticritical\thit\tdodge\tstrike\t"
        "antistrike\tshieldrecover\tshieldcd";
    for (size_t j = 0; j < 3; ++j) {
        const Engine::Int32 job = static_cast<Engine::Int32>(j + 1);
        std::vector<std::string> rows;
        // A job without a list still gets a file holding just the header. Lists after the third
        // are ignored.
        if (j < levelsByJob.size()) {
            for (Engine::Int32 level : levelsByJob[j]) {
                std::string row = std::to_string(job * 1000 + level) + "\t" + std::to_string(job) +
                                  "\t" + std::to_string(level);
                // Eleven attributes follow id, job and level to fill the header's 14 columns. Job
                // 2 at level 15 gives 2015, 2, 15 and then eleven times 150.
                for (int column = 0; column < 11; ++column)
                    row += "\t" + std::to_string(level * 10);
                rows.push_back(row);
            }
        }
        writeTable("templates/role" + std::to_string(job) + ".txt", header, rows);
    }
    ASSERT_TRUE(mTemplates.loadTemplates((mDir.path() + "/templates/").c_str()));
}

std::string OnlineWorld::receive(int waitMs) { return GameListener::receive(*mClient, waitMs); }

std::vector<std::string> OnlineWorld::receiveAll() {
    std::vector<std::string> messages;
    // The quiet period restarts after each message, so even an empty result costs one full
    // kQuietMs wait.
    for (std::string message = receive(kQuietMs); !message.empty(); message = receive(kQuietMs))
        messages.push_back(message);
    return messages;
}

void OnlineWorld::dispatch(const std::string& message) {
    ASSERT_FALSE(message.empty());
    ASSERT_TRUE(WorldhostProbe(mApp).dispatchPlaying(&mGameClient, message.data(),
                                                     static_cast<int>(message.size())))
        << "no handler for " << static_cast<int>(static_cast<unsigned char>(message[0]));
}

std::string OnlineWorld::notice(Engine::Int32 type, Engine::Int32 value, Engine::Int32 absValue) {
    Bytes bytes;
    // The type goes out low byte first: 300 becomes 44, 1. One id byte, two type bytes and two
    // 4-byte values make 11.
    bytes.u8(41).u8(static_cast<Engine::UInt32>(type) & 0xFF).u8((type >> 8) & 0xFF);
    return bytes.i32(value).i32(absValue).str();
}
