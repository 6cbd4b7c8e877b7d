#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

// The fake GM tool server (FakeGMServer) run for one test on a port of the system's choice:
// the test drops commands into its inbox and reads the answers it prints. Every wait is
// bounded. Test thread only.
class FakeGMTool {
public:
    static constexpr int kAnswerMs = 30000;

    static constexpr int kStartMs = 60000;

    // Starts the tool in a folder of its own; heartbeats are rare enough not to get in the way.
    bool start() { return startOn(0); }
    // Ends the tool and starts it again on the same port; its output starts afresh.
    bool restart() {
        mProcess.stop();
        // The old output must not answer for the new process.
        std::error_code error;
        std::filesystem::remove(mDir.file("out.log"), error);
        return startOn(mPort);
    }

    int port() const { return mPort; }
    std::string output() const { return mProcess.output(); }
    bool waitForOutput(const std::string& text, int waitMs = kAnswerMs) {
        return mProcess.waitForOutput(text, waitMs);
    }

    // Sends one command to every logged-in world server; declared: the record's length
    // field, -1 for the body's size.
    void send(const std::string& serial, int action, const std::string& body, int declared = -1) {
        const std::string first = serial + " " + std::to_string(action) +
                                  (declared >= 0 ? " " + std::to_string(declared) : "");
        const std::string name = std::to_string(++mFiles) + "-" + serial;
        mDir.write("inbox/" + name + ".tmp", first + "\n" + body);
        std::filesystem::rename(inbox() + "/" + name + ".tmp", inbox() + "/" + name + ".cmd");
    }
    // Closes every connection of the tool.
    void dropLinks() { mDir.write("inbox/drop.ctl", ""); }

    // The answer of serial as "<result> body <body>" (a newline of the body shown as "\n"),
    // empty when none came in time.
    std::string answer(const std::string& serial, int waitMs = kAnswerMs) {
        const std::string key = "answer " + serial + " result ";
        (void)mProcess.waitForOutput(key, waitMs);
        const std::string out = mProcess.output();
        const size_t at = out.find(key);
        if (at == std::string::npos) return std::string();
        const size_t start = at + key.size();
        return out.substr(start, out.find('\n', start) - start);
    }
    // send, then answer.
    std::string ask(const std::string& serial, int action, const std::string& body) {
        send(serial, action, body);
        return answer(serial);
    }

private:
    std::string inbox() const { return mDir.path() + "/inbox"; }

    // Port 0: one of the system's choice, read back from what the tool prints.
    bool startOn(int port) {
        mDir.write("inbox/.keep", "");
        if (!mProcess.start(mDir.path(), {std::to_string(port), "3600", inbox()})) return false;
        const std::string listening = "listening on ";
        if (!mProcess.waitForOutput(listening, kStartMs)) return false;
        const std::string out = mProcess.output();
        const size_t at = out.find(listening);
        if (at == std::string::npos) return false;
        mPort = std::atoi(out.c_str() + at + listening.size());
        return mPort > 0;
    }

    ScratchDir mDir;
    ProgramProcess mProcess{"FakeGMServer"};
    int mPort = 0;
    int mFiles = 0;
};
