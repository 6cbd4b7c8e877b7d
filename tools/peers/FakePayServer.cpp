// A payment server stand-in: accepts every world server's login (answer 1) and sends the same
// small product list to each; answers order-serial requests with "SN1", "SN2", ...; confirms a
// purchase check whose receipt is a six-part transaction id (a:product:text:x:gold:y) with
// that id and an amount of 6; keeps every confirmed order unfinished until a world server
// settles it as handled, and sends a player's unfinished orders again when asked for them.
//
// Tests steer it through a command file in its working folder ("commands.txt"), read line by
// line as it grows:
//   confirm RESULT PAYTYPE ACCOUNT NAME SERIAL TRANSACTIONID MONEY   (NAME "-": empty)
//   raw HEX          send these bytes as one frame
//   resend           send every unfinished order again
//   keep             from now on forget settlement notices (a payment server that lost them):
//                    every confirmed order stays unfinished and goes out again on each
//                    unfinished-order query
// Every message received is printed as one line ("check ...", "serial ...", "finished ...",
// "unfinished ..."). Usage: FakePayServer [port (9191)]

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Links/PayProtocolData.h"
#include "tools/peers/FakeShell.h"

namespace {

// Runs a polling loop on the main thread that alternates between reading new lines of a command
// file and answering the frames peers have sent. Confirmed orders, whether they come from a
// command or from a purchase check, pass through one path that records them as unfinished and
// sends them to the connected peers. Settlement notices take them out of that record, while resend
// commands and unfinished-order queries run the recorded ones through the same path again. The
// listener's event callback touches only the peer set, so the order state is used without a lock.
constexpr Engine::Int32 kBufferSize = 1048576;
constexpr Engine::Int32 kMaxPeers = 16;
constexpr Engine::Int32 kAutoConfirmMoney = 6;
// Compared with partCount(), which counts pieces between colons: a receipt with five colons has
// six parts and is confirmed at once. A receipt with any other count is only printed.
constexpr size_t kTransactionParts = 6;
const char* const kCommandFile = "commands.txt";

struct Product {
    Engine::Int8 mPayType;
    const char* mID;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mPrice;
};
// Two AppStore products and one of the internal test channel.
const Product kProducts[] = {
    {3, "gold_60", 60, 6},
    {3, "gold_300", 300, 30},
    {1, "test_gold_10", 10, 1},
};

// The default result of 1 matters: a purchase check never sets it, so its order counts as
// confirmed and is kept in mUnfinished. The confirm command overwrites it.
struct Order {
    Engine::Int8 mResult = 1;
    Engine::Int8 mPayType = 0;
    std::string mAccount;
    std::string mName;
    std::string mSerial;
    std::string mTransactionID;
    Engine::Int32 mMoney = 0;
};

// Copies the object's raw memory, padding included, so Record must be a plain struct without
// pointers or strings. Variable-length text is appended after these bytes by the caller.
template <typename Record>
std::string bytesOf(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// N is deduced from the array, so the limit always fits the field. At most N - 1 bytes are copied
// over a zeroed field, which leaves a terminator; with N = 4, "abcdef" becomes "abc".
template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// still read within bounds.
std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// Builds a header with the product count, then for each product a fixed entry followed directly by
// its id. The id has no terminator, so the reader depends on the length in the entry: "gold_60" is
// announced as 7 and adds 7 bytes.
std::string loginAnswer() {
    PS2CLogin header{PS2C_Login, kPayLoginAccepted,
                     static_cast<Engine::Int32>(sizeof(kProducts) / sizeof(kProducts[0]))};
    std::string frame = bytesOf(header);
    for (const Product& product : kProducts) {
        IAPProduct_Internal entry{product.mPayType, static_cast<Engine::Int32>(strlen(product.mID)),
                                  product.mGoldMoney, product.mPrice};
        frame += bytesOf(entry);
        frame += product.mID;
    }
    return frame;
}

// The three texts follow the record without separators, in the order serial, transaction id,
// product id. A reader can split them only by the lengths in the record, so the appending order
// and those lengths must be changed together.
std::string orderFrame(const Order& order) {
    const std::string productID = "product";
    PS2COrderPurchased record{};
    record.mProtocol = PS2C_OrderPurchased;
    record.mResult = order.mResult;
    record.mPayType = order.mPayType;
    copyField(record.mAccount, order.mAccount);
    copyField(record.mName, order.mName);
    record.mProductIDLength = static_cast<Engine::Int32>(productID.size());
    record.mOrderSerialLength = static_cast<Engine::Int32>(order.mSerial.size());
    record.mTransactionIDLength = static_cast<Engine::Int32>(order.mTransactionID.size());
    record.mGoldMoney = order.mMoney;
    return bytesOf(record) + order.mSerial + order.mTransactionID + productID;
}

// Takes two digits per byte, so "0aff" gives the bytes 10 and 255. The bound i + 1 leaves out a
// last unpaired digit, and an empty text gives an empty result.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Counts colons plus one, so empty text has one part and "a:b" has two. Empty pieces between
// colons count as well.
size_t partCount(const std::string& text) {
    size_t parts = 1;
    for (const char c : text) parts += c == ':' ? 1 : 0;
    return parts;
}

class FakePayServer {
public:
    FakePayServer()
        : mServer(kMaxPeers, kBufferSize, kBufferSize, kBufferSize, false, true),
          mLoginAnswer(loginAnswer()) {
        mServer.setCallback(&mPeers, &fake::PeerSet::onEvent);
        // Commands written for an earlier run are not run again.
        std::ifstream file(kCommandFile, std::ios::binary | std::ios::ate);
        // The file is opened at its end, so tellg() gives its size and reading starts after the
        // existing content. If there is no file yet, the offset stays 0 and one created later is
        // read from its beginning.
        if (file) mCommandOffset = static_cast<size_t>(file.tellg());
    }

    bool listen(long port) { return mServer.startService(static_cast<Engine::UInt16>(port)); }
    Engine::UInt16 port() { return mServer.getListenPort(); }

    // Must be called repeatedly, as nothing else reads commands or messages. Each call takes every
    // complete command line first, then empties each peer's queue; the length > 0 condition also
    // guarantees that onMessage() can read the first byte.
    void step() {
        readCommands();
        for (const Engine::Int32 id : mPeers.snapshot()) {
            Engine::Int32 length = 0;
            for (const char* data = mServer.recvData(id, length); data != nullptr && length > 0;
                 data = mServer.recvData(id, length)) {
                onMessage(id, std::string(data, static_cast<size_t>(length)));
            }
        }
    }

private:
    void sendAll(const std::string& frame) {
        // The snapshot is a copy, so peers may connect or leave during the loop without disturbing
        // it. It holds every connected peer, including those that have not logged in.
        for (const Engine::Int32 id : mPeers.snapshot()) {
            (void)mServer.sendDataDirect(id, frame.data(),
                                         static_cast<Engine::Int32>(frame.size()));
        }
    }

    void confirm(const Order& order) {
        // Only result 1 is kept for resending; other results are sent once. The transaction id is
        // the key, so confirming the same id again replaces the stored order instead of adding a
        // second.
        if (order.mResult == 1) mUnfinished[order.mTransactionID] = order;
        sendAll(orderFrame(order));
        fake::say("sent order " + order.mTransactionID);
    }

    void readCommands() {
        std::ifstream file(kCommandFile);
        if (!file) return;
        file.seekg(static_cast<std::streamoff>(mCommandOffset));
        std::string line;
        while (std::getline(file, line)) {
            // Reaching the end of the file while reading means the line has no newline yet.
            // Leaving before the offset moves makes the next step read that line again from its
            // start.
            if (file.eof()) break;  // a line still being written
            // The extra 1 is the newline that getline removes: "resend" moves the offset by 7. It
            // moves before the command runs, so each line is run once.
            mCommandOffset += line.size() + 1;
            runCommand(line);
        }
    }

    void runCommand(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "confirm") {
            Order order;
            int result = 0;
            int payType = 0;
            in >> result >> payType >> order.mAccount >> order.mName >> order.mSerial >>
                order.mTransactionID >> order.mMoney;
            order.mResult = static_cast<Engine::Int8>(result);
            order.mPayType = static_cast<Engine::Int8>(payType);
            // Fields are split at whitespace, so an empty name could not be written directly; the
            // dash holds its place and keeps the later fields aligned.
            if (order.mName == "-") order.mName.clear();
            confirm(order);
        } else if (verb == "raw") {
            std::string hex;
            in >> hex;
            sendAll(fromHex(hex));
            fake::say("sent raw");
        } else if (verb == "resend") {
            // confirm() stores each order under the key it already has, so the map gains no entry
            // and this iteration stays valid.
            for (const auto& entry : mUnfinished) confirm(entry.second);
        } else if (verb == "keep") {
            // Nothing clears this again during the run. Orders settled before the command are
            // already erased and do not come back.
            mKeepSettled = true;
            fake::say("keeping settled orders");
        }
    }

    // Picks the handler by the first byte and the size: records without a tail must match exactly,
    // records followed by text need at least their fixed part. A known type with an unfit size
    // falls through to the last branch and is only printed.
    void onMessage(Engine::Int32 id, const std::string& frame) {
        const Engine::UInt8 type = static_cast<Engine::UInt8>(frame[0]);
        if (type == PC2S_Login && frame.size() == sizeof(PC2SLogin)) {
            PC2SLogin login;
            std::memcpy(&login, frame.data(), sizeof(login));
            fake::say("login of server " + std::to_string(login.mServerID));
            (void)mServer.sendDataDirect(id, mLoginAnswer.data(),
                                         static_cast<Engine::Int32>(mLoginAnswer.size()));
        } else if (type == PC2S_CheckPlayerOrderPurchased &&
                   frame.size() >= sizeof(PC2SCheckPlayerOrderPurchased)) {
            PC2SCheckPlayerOrderPurchased check;
            std::memcpy(&check, frame.data(), sizeof(check));
            // The negative test must come first, because a negative length cast to size_t would
            // become huge and the sum could wrap. A serial that ends exactly at the end of the
            // frame passes and leaves an empty receipt.
            if (check.mOrderSerialLength < 0 ||
                sizeof(check) + static_cast<size_t>(check.mOrderSerialLength) > frame.size()) {
                fake::say("bad check");
                return;
            }
            const std::string serial = frame.substr(sizeof(check), check.mOrderSerialLength);
            const std::string receipt = frame.substr(sizeof(check) + check.mOrderSerialLength);
            Order order;
            order.mPayType = check.mPayType;
            order.mAccount = fieldText(check.mAccount, sizeof(check.mAccount));
            order.mName = fieldText(check.mName, sizeof(check.mName));
            order.mSerial = serial;
            fake::say("check " + std::to_string(check.mPayType) + " " + order.mAccount + " " +
                      order.mName + " " + serial + " " + receipt);
            if (partCount(receipt) == kTransactionParts) {
                order.mTransactionID = receipt;
                order.mMoney = kAutoConfirmMoney;
                confirm(order);
            }
        } else if (type == PC2S_GetOrderSerial && frame.size() >= sizeof(PC2SGetOrderSerial)) {
            PC2SGetOrderSerial request;
            std::memcpy(&request, frame.data(), sizeof(request));
            const std::string productID = frame.substr(sizeof(request));
            fake::say("serial " + std::to_string(request.mPayType) + " " +
                      fieldText(request.mAccount, sizeof(request.mAccount)) + " " +
                      fieldText(request.mName, sizeof(request.mName)) + " " + productID);
            // Incremented before use, so the first serial is "SN1". The counter is shared by all
            // peers and starts again with each run.
            const std::string serial = "SN" + std::to_string(++mSerials);
            PS2CGetOrderSerial answer{};
            answer.mProtocol = PS2C_GetOrderSerial;
            answer.mPayType = request.mPayType;
            std::memcpy(answer.mAccount, request.mAccount, sizeof(answer.mAccount));
            std::memcpy(answer.mName, request.mName, sizeof(answer.mName));
            answer.mOrderSerialLength = static_cast<Engine::Int32>(serial.size());
            answer.mProductIDLength = static_cast<Engine::Int32>(productID.size());
            const std::string reply = bytesOf(answer) + serial + productID;
            (void)mServer.sendDataDirect(id, reply.data(),
                                         static_cast<Engine::Int32>(reply.size()));
        } else if (type == PC2S_OrderPurchased && frame.size() >= sizeof(PC2SOrderPurchased)) {
            PC2SOrderPurchased finished;
            std::memcpy(&finished, frame.data(), sizeof(finished));
            const std::string transactionID = frame.substr(sizeof(finished));
            fake::say("finished " + std::to_string(finished.mPayType) + " " +
                      std::to_string(finished.mHandled) + " " + transactionID);
            // Erasing an id that is not in the map does nothing, so a repeated notice is harmless.
            // Any mHandled value other than 1 leaves the order to be sent again.
            if (finished.mHandled == 1 && !mKeepSettled) mUnfinished.erase(transactionID);
        } else if (type == PC2S_CheckPlayerUnfinishedOrder &&
                   frame.size() == sizeof(PC2SCheckPlayerUnfinishedOrder)) {
            PC2SCheckPlayerUnfinishedOrder query;
            std::memcpy(&query, frame.data(), sizeof(query));
            const std::string account = fieldText(query.mAccount, sizeof(query.mAccount));
            fake::say("unfinished " + account + " " + fieldText(query.mName, sizeof(query.mName)));
            for (const auto& entry : mUnfinished) {
                // Only the account selects orders; the name in the query is just printed.
                // confirm() sends to every connected peer, not only to the one that asked.
                if (entry.second.mAccount == account) confirm(entry.second);
            }
        } else {
            fake::say("message " + std::to_string(type));
        }
    }

    // The peer set outlives the server: closing the server reports its last connections.
    fake::PeerSet mPeers;
    Engine::Net::Server mServer;
    const std::string mLoginAnswer;
    std::map<std::string, Order> mUnfinished;  // by transaction id
    size_t mCommandOffset = 0;
    Engine::Int32 mSerials = 0;
    bool mKeepSettled = false;
};

}  // namespace

int main(int argc, char** argv) {
    fake::installStopSignals();
    const long port = fake::argNumber(argc, argv, 1, 9191);
    FakePayServer server;
    if (!server.listen(port)) {
        fake::say("FakePayServer cannot listen on " + std::to_string(port));
        return 1;
    }
    // Prints the port reported by the listener rather than the argument, so it has to come after
    // listen() has succeeded.
    fake::say("FakePayServer listening on " + std::to_string(server.port()));
    while (!fake::stopFlag()) {
        server.step();
        // The short pause keeps the loop from using a whole processor core while idle, and a stop
        // signal is noticed at the next test of the flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fake::say("FakePayServer stopped");
    return 0;
}
