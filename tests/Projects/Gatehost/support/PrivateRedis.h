#pragma once

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// A private redis-server on a free port, for a store that goes away and comes back.
class PrivateRedis {
public:
    explicit PrivateRedis(int port) : mPort(port) {}
    ~PrivateRedis() { stop(); }

    bool start() {
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const std::string port = std::to_string(mPort);
            execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1",
                   "--save", "", "--appendonly", "no", "--loglevel", "warning",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up within 5 s, or not at all.
        for (int i = 0; i < 250; ++i) {
            redisContext* c = redisConnect("127.0.0.1", mPort);
            const bool up = c && !c->err;
            if (c) redisFree(c);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    // Hangs the server (stopped, not dead: connections stay open and unanswered) and lets
    // it go on again. Only this server's own process is signalled.
    void pause() {
        if (mPid > 0) kill(mPid, SIGSTOP);
    }
    void resume() {
        if (mPid > 0) kill(mPid, SIGCONT);
    }
    int port() const { return mPort; }
    std::string address() const { return "127.0.0.1:" + std::to_string(mPort); }
    void put(const std::string& key, const std::string& value) {
        redisContext* c = redisConnect("127.0.0.1", mPort);
        ASSERT_TRUE(c && !c->err);
        redisReply* r =
            static_cast<redisReply*>(redisCommand(c, "SET %s %s", key.c_str(), value.c_str()));
        ASSERT_NE(r, nullptr);
        freeReplyObject(r);
        redisFree(c);
    }

private:
    const int mPort;
    pid_t mPid = -1;
};
