/*
 * Tests the HTTP request queue and the layers below it, from percent-encoding and form building
 * through the blocking helper to worker threads, retries, shutdown and TLS. Requests go to servers
 * on the loopback address, which record what arrived and answer as scripted. Workers carry out the
 * transfers, while answers reach the handler only when the owning thread calls update() or
 * shutdown(), so most tests send, pump update() until enough answers are recorded, and then
 * compare both ends. Timing matters in several tests: lower bounds prove that retries took place,
 * and upper bounds only stop a hang.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Timer.h"
#include "Projects/Public/HttpQueue.h"
#include "Projects/Public/http_request_helper.h"
#include "Projects/Public/uri_new.h"
#include "support/ChildProcess.h"
#include "support/FakeHttpServer.h"

namespace {

using Params = std::map<std::string, std::string>;

// Every peer of these tests is on 127.0.0.1: keep a proxy set in the environment out of it.
class NoProxyEnvironment : public ::testing::Environment {
public:
    // Both spellings are set because programs differ in which one they read, and an existing value
    // of either is overwritten.
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }
};
// Registered while globals are initialised, hence before the tests run. GoogleTest takes ownership
// of the object and deletes it, so it must not be freed here.
const ::testing::Environment* const kNoProxy =
    ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

// One call of the handler as it was received, with the thread it came on and the time, so that
// tests can check where and when an answer was delivered as well as what it said.
struct Answer {
    bool ok = false;
    Engine::Int32 index = 0;
    Engine::UInt64 custom = 0;
    std::string body;
    std::thread::id thread;
    Engine::UInt64 atMs = 0;
};

// Keeps answers in arrival order without a lock. That works because the queue delivers on the
// thread that pumps it, which is also the thread that reads the vector.
class RecordingHandler : public HttpQueueResultHandler {
public:
    void onResponse(bool ok, Engine::Int32 queueIndex, Engine::UInt64 customData,
                    std::string& response) override {
        answers.push_back({ok, queueIndex, customData, response, std::this_thread::get_id(),
                           Engine::Timer().now()});
        // The callback gets a reference into the vector, so it may queue further requests but must
        // not pump the queue: another recorded answer could move the elements.
        if (onAnswer) onAnswer(answers.back());
    }

    // Searches by the index that sendRequest returned, since several workers can finish in a
    // different order from the one in which requests were sent. The pointer holds only until
    // another answer is recorded.
    const Answer* find(Engine::Int32 index) const {
        for (const Answer& a : answers) {
            if (a.index == index) return &a;
        }
        return nullptr;
    }

    std::vector<Answer> answers;
    std::function<void(const Answer&)> onAnswer;
};

// Bounds for the waits below (ms). A request that fails every try takes about 7.5 s.
constexpr int kQuickMs = 5000;
constexpr int kAllTriesMs = 20000;
constexpr int kPumpStepMs = 5;
// Sum of the five try time-outs (0.5 + 1.0 + 1.5 + 2.0 + 2.5 s), less some slack.
constexpr Engine::UInt64 kAllTriesAtLeastMs = 7000;

// Calls update() on this thread until done() holds or timeoutMs passed.
bool pumpUntil(HttpQueue& queue, const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Answers move only while update() is being called, so waiting has to pump instead of just
    // sleeping.
    while (std::chrono::steady_clock::now() < deadline) {
        queue.update();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpStepMs));
    }
    // One last round after the deadline picks up an answer that became ready during the final
    // sleep.
    queue.update();
    return done();
}

class HttpQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // ASSERT macros return from the enclosing function without a value, so this helper has to
    // return void.
    void startQueue(Engine::Int32 workers) { ASSERT_TRUE(queue.startup(workers, &handler)); }

    // Counts the answers recorded so far, not the new ones. A test that waits twice must either
    // raise the count or clear the vector in between.
    bool waitAnswers(std::size_t count, int timeoutMs) {
        return pumpUntil(
            queue, [&] { return handler.answers.size() >= count; }, timeoutMs);
    }

    FakeHttpServer server;
    RecordingHandler handler;
    HttpQueue queue;  // declared last: shut down before the handler and server go
};

// ---- value coder and parameter encoding ----

TEST(WebCharacter, EncodesAndDecodesValues) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Letters, digits and -_.!~*'() pass through and other bytes become % with two upper-case hex
    // digits. A space is written as %20 and not as a plus sign.
    const Case encodes[] = {
        {"a+b/c", "a%2Bb%2Fc"},
        {"x y", "x%20y"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"\xC3\xA9", "%C3%A9"},  // each byte of a UTF-8 character by itself
        {"&=?#%", "%26%3D%3F%23%25"},
        {"", ""},
        {std::string("ab\0cd", 5), "ab"},  // the value ends at its first NUL
    };
    // The returning, assigning and appending forms must agree. The last one starts from "k=" to
    // show that it keeps what the string already held.
    for (const Case& c : encodes) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebCharacter_NEW::encodeURIValue(c.in), c.out);
        std::string out;
        EXPECT_EQ(WebCharacter_NEW::encodeURIValue(c.in, out), WebCharacter_NEW::kOk);
        EXPECT_EQ(out, c.out);
        std::string appended = "k=";
        WebCharacter_NEW::appendURIValue(c.in, appended);
        EXPECT_EQ(appended, "k=" + c.out);
    }
    // Decoding is more lenient than encoding: a plus sign becomes a space, hex digits may be in
    // either case, and a % without two hex digits after it stays as it is. In "%%41" the first %
    // is kept and the following %41 still becomes A.
    const Case decodes[] = {
        {"a+b%2fc%zz", "a b/c%zz"},
        {"%4A%4a", "JJ"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%%41", "%A"},
        {"%C3%A9", "\xC3\xA9"},
        {"", ""},
    };
    for (const Case& c : decodes) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebCharacter_NEW::decodeURIValue(c.in), c.out);
    }
}

TEST(WebCharacter, BufferFormsReportNullAndShortBuffers) {
    char out[16];
    EXPECT_EQ(WebCharacter_NEW::encodeURIValue(nullptr, out, sizeof(out)),
              WebCharacter_NEW::kNullArgument);
    EXPECT_EQ(WebCharacter_NEW::encodeURIValue("a", nullptr, sizeof(out)),
              WebCharacter_NEW::kNullArgument);
    EXPECT_EQ(WebCharacter_NEW::decodeURIValue(nullptr, out, sizeof(out)),
              WebCharacter_NEW::kNullArgument);

    struct Case {
        const char* in;
        bool encode;
        std::size_t size;
        int rc;
        const char* out;
    };
    // The size includes the terminating NUL. "a%20b" is 5 characters and needs 6 bytes. With 5
    // bytes the b is dropped, and with 4 the whole escape goes, because a, %20 and the NUL would
    // take 5.
    const Case cases[] = {
        {"a b", true, 6, WebCharacter_NEW::kOk, "a%20b"},  // exactly fits with its NUL
        {"a b", true, 5, WebCharacter_NEW::kBufferTooSmall, "a%20"},
        {"a b", true, 4, WebCharacter_NEW::kBufferTooSmall, "a"},  // never half an escape
        {"a%20b", false, 4, WebCharacter_NEW::kOk, "a b"},
        {"a%20b", false, 3, WebCharacter_NEW::kBufferTooSmall, "a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " size " + std::to_string(c.size));
        // Filling the buffer first makes a missing terminator visible, which leftover zero bytes
        // would hide.
        std::memset(out, 'X', sizeof(out));
        int rc = c.encode ? WebCharacter_NEW::encodeURIValue(c.in, out, c.size)
                          : WebCharacter_NEW::decodeURIValue(c.in, out, c.size);
        EXPECT_EQ(rc, c.rc);
        EXPECT_STREQ(out, c.out);
    }
}

TEST(HttpRequestHelper, EncodesParametersInNameOrder) {
    EXPECT_EQ(HttpRequestHelper::EncodeParams(Params{{"b", "x y"}, {"a", "1"}}), "a=1&b=x%20y");
    EXPECT_EQ(HttpRequestHelper::EncodeParams(Params{}), "");
    // Names are sorted byte-wise (upper case first) and written as they are.
    EXPECT_EQ(HttpRequestHelper::EncodeParams(Params{{"b", "2"}, {"B", "1"}, {"a.b", "&"}}),
              "B=1&a.b=%26&b=2");
    // A multimap keeps equal keys in the order they were inserted, so repeated parameters go out
    // in the caller's order, after the sort by name.
    std::multimap<std::string, std::string> repeated{{"k", "1"}, {"k", "2"}, {"a", "0"}};
    EXPECT_EQ(HttpRequestHelper::EncodeParams(repeated), "a=0&k=1&k=2");
    // A form added pair by pair in name order reads as the map of the same pairs.
    HttpForm form;
    // The pairs are added as a, ct, n, u, already in byte order of the names. The map next to it
    // lists them in another order and sorts them itself, which is why both give one text.
    form.add("a", "x y/z").add("ct", -42).add("n", std::string("R\xc3\xa4")).add("u", "");
    EXPECT_EQ(form.encoded(), HttpRequestHelper::EncodeParams(Params{
                                  {"u", ""}, {"n", "R\xc3\xa4"}, {"ct", "-42"}, {"a", "x y/z"}}));
    EXPECT_EQ(form.encoded(), "a=x%20y%2Fz&ct=-42&n=R%C3%A4&u=");
}

TEST(HttpRequestHelper, ReportsStatusTransferFailureAndHostHeader) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    HttpRequestHelper helper;
    std::string body;

    server.pushReply({200, "fine", false});
    // The result mixes three cases: 0 for a 200 response, the HTTP status for a refused one such
    // as the 404 below, and libcurl's own code when the transfer itself failed.
    EXPECT_EQ(helper.GetHttpRequest(server.url("/a"), {}, 2.0f, body), 0);
    EXPECT_EQ(body, "fine");

    body.clear();
    server.pushReply({404, "nope", false});
    EXPECT_EQ(helper.PostHttpRequest(server.url("/b"), Params{{"x", "1"}}, 2.0f, body), 404);
    EXPECT_EQ(body, "nope");
    EXPECT_STREQ(helper.GetErrMsg(),
                 ("succ to get '" + server.url("/b") + "',but response http_code[404]\n").c_str());

    // Changes only the Host header; the connection still goes to the address in the URL. The
    // setting stays on the helper for later requests.
    helper.SetHost("web.centre.test");
    EXPECT_EQ(helper.GetHost(), "web.centre.test");
    body.clear();
    EXPECT_EQ(helper.GetHttpRequest(server.url("/c"), {}, 2.0f, body), 0);
    ASSERT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.requests()[2].headers["host"], "web.centre.test");

    // A refused connection gives libcurl's code; the text is cut to the buffer's size.
    const ClosedLocalPort closed;
    const int port = closed.port();
    ASSERT_NE(port, 0);
    // A path of 1000 characters makes the error text longer than its buffer, so the message must
    // come back cut to kErrMsgSize - 1 characters plus the terminator.
    const std::string longUrl =
        "http://127.0.0.1:" + std::to_string(port) + "/" + std::string(1000, 'p');
    EXPECT_EQ(helper.GetHttpRequest(longUrl, {}, 2.0f, body), CURLE_COULDNT_CONNECT);
    EXPECT_FALSE(helper.WasLastRequestSent());
    EXPECT_EQ(std::strlen(helper.GetErrMsg()), HttpRequestHelper::kErrMsgSize - 1);
    EXPECT_EQ(std::string(helper.GetErrMsg()).rfind("Failed to get 'http://127.0.0.1:", 0), 0u);
}

TEST(HttpRequestHelper, PostsAFileAsMultipartForm) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    std::string path = (std::filesystem::temp_directory_path() / "gs-httpq-upload-XXXXXX").string();
    // mkstemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and path holds the real file name afterwards.
    int fd = ::mkstemp(&path[0]);
    ASSERT_GE(fd, 0);
    const std::string content = "line one\nline two\n";
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);

    HttpRequestHelper helper;
    // The three parts are the form field's name, the local file to read and the file name told to
    // the server. The temporary name is used only to open the file.
    FormFileElement file{"report", path, "ranks.txt"};
    std::string body;
    int rc = helper.PostHttpRequestWithFile(server.url("/upload"), Params{{"server", "3"}}, file,
                                            2.0f, body);
    // Removed before the checks, so that a failed ASSERT does not leave the file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(server.requestCount(), 1u);
    const FakeHttpServer::Request r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    // The boundary text differs from one request to the next, so only the part in front of it can
    // be compared.
    EXPECT_EQ(r.headers.at("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_NE(r.body.find("name=\"report\"; filename=\"ranks.txt\""), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(content), std::string::npos);
    // In a multipart body an empty line separates a part's headers from its value, hence the
    // doubled line break before the 3.
    EXPECT_NE(r.body.find("name=\"server\"\r\n\r\n3\r\n"), std::string::npos) << r.body;
}

// ---- requests on the wire ----

TEST_F(HttpQueueTest, GetCarriesSortedEncodedQueryAndAlwaysTheQuestionMark) {
    startQueue(2);
    server.setDefaultReply({200, "pong", false});
    // Has its top bit set and differs in both halves, so cutting it to 32 bits on the way to the
    // handler and back would show.
    const Engine::UInt64 custom = 0xFEDCBA9876543210ull;
    EXPECT_EQ(queue.sendRequest(server.url("/report"), {{"b", "x y"}, {"a", "1"}}, false, custom),
              0);
    EXPECT_EQ(queue.sendRequest(server.url("/status"), {}, false, 7), 1);
    ASSERT_TRUE(waitAnswers(2, kQuickMs));

    // With two workers the arrival order is not fixed, so requests are looked up by path with the
    // query cut off.
    std::map<std::string, FakeHttpServer::Request> byPath;
    for (const auto& r : server.requests()) byPath[r.target.substr(0, r.target.find('?'))] = r;
    ASSERT_EQ(byPath.size(), 2u);
    EXPECT_EQ(byPath["/report"].method, "GET");
    EXPECT_EQ(byPath["/report"].target, "/report?a=1&b=x%20y");
    // The question mark is added even when there are no parameters, so the peer sees a target that
    // differs from the URL given.
    EXPECT_EQ(byPath["/status"].target, "/status?");
    // libcurl can announce a body with an Expect header and then wait for the peer's go-ahead. Its
    // absence is checked here and for the POST below.
    EXPECT_EQ(byPath["/report"].headers.count("expect"), 0u);
    EXPECT_EQ(byPath["/report"].headers["host"], "127.0.0.1:" + std::to_string(server.port()));

    const Answer* first = handler.find(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(first->custom, custom);
    EXPECT_EQ(first->body, "pong");
    const Answer* second = handler.find(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->ok);
    EXPECT_EQ(second->custom, 7u);
}

TEST_F(HttpQueueTest, PostSendsEncodedFormBodyToTheUnchangedUrl) {
    startQueue(1);
    server.setDefaultReply({200, "{\"ret\":0}", false});
    Params params{{"sign", "a+b/c"}, {"amount", "10"}, {"note", "x y"}};
    // The URL already has a query. For a POST it must arrive untouched, with the parameters only
    // in the body, sorted by name and encoded.
    EXPECT_EQ(queue.sendRequest(server.url("/pay?server=3"), params, true, 42), 0);
    ASSERT_TRUE(waitAnswers(1, kQuickMs));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/pay?server=3");
    EXPECT_EQ(requests[0].body, "amount=10&note=x%20y&sign=a%2Bb%2Fc");
    EXPECT_EQ(requests[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.count("expect"), 0u);
    ASSERT_EQ(handler.answers.size(), 1u);
    EXPECT_TRUE(handler.answers[0].ok);
    EXPECT_EQ(handler.answers[0].custom, 42u);
    EXPECT_EQ(handler.answers[0].body, "{\"ret\":0}");
}

TEST_F(HttpQueueTest, AnswersComeOnlyFromUpdateOnTheOwnersThread) {
    startQueue(3);
    for (int i = 0; i < 6; ++i)
        queue.sendRequest(server.url("/e"), {{"i", std::to_string(i)}}, i % 2 == 1, 100 + i);
    ASSERT_TRUE(server.waitForRequests(6, kQuickMs));
    // The server has seen all six requests. The pause gives the workers time to finish them, so
    // the empty list shows that finished answers are being held for update().
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(handler.answers.empty()) << "answered without update()";

    ASSERT_TRUE(waitAnswers(6, kQuickMs));
    EXPECT_EQ(handler.answers.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const Answer* a = handler.find(i);
        ASSERT_NE(a, nullptr) << i;
        EXPECT_TRUE(a->ok);
        EXPECT_EQ(a->custom, static_cast<Engine::UInt64>(100 + i));
        // Delivery on the calling thread is what lets handlers touch the owner's data without
        // locks.
        EXPECT_EQ(a->thread, std::this_thread::get_id());
    }
}

TEST_F(HttpQueueTest, HandlerMayQueueFollowUpRequests) {
    startQueue(2);
    // Runs inside update(), so sendRequest is entered again from the queue's own delivery.
    // Checking for index 0 stops the chain; otherwise each answer would queue one more request.
    handler.onAnswer = [this](const Answer& a) {
        if (a.index == 0) queue.sendRequest(server.url("/second"), {}, false, 2);
    };
    ASSERT_EQ(queue.sendRequest(server.url("/first"), {}, false, 1), 0);
    ASSERT_TRUE(waitAnswers(2, kQuickMs));
    ASSERT_NE(handler.find(1), nullptr);
    EXPECT_EQ(handler.find(1)->custom, 2u);
}

// A report storm through one worker: its GETs share one kept connection; each POST opens
// and closes its own, so that a dropped kept connection can never make a POST go twice.
TEST_F(HttpQueueTest, GetsReuseTheWorkersConnectionAndEachPostHasItsOwn) {
    server.setKeepAlive(true);
    startQueue(1);
    // POSTs first: the server serves one connection at a time, and the GETs' stays open.
    for (int i = 0; i < 2; ++i) queue.sendRequest(server.url("/post"), {}, true, i);
    constexpr int kGets = 20;
    for (int i = 0; i < kGets; ++i)
        queue.sendRequest(server.url("/report"), {{"i", std::to_string(i)}}, false, 2 + i);
    ASSERT_TRUE(waitAnswers(2 + kGets, kQuickMs));
    for (const Answer& a : handler.answers) EXPECT_TRUE(a.ok) << a.index;
    EXPECT_EQ(server.requestCount(), 2u + kGets);
    // Two POSTs with one connection each and a single connection for the 20 GETs make 3.
    EXPECT_EQ(server.connectionCount(), 3u);
}

// A frame's burst under a hold: the sleeping worker is not woken until the outer hold ends,
// then runs every request of the burst.
TEST_F(HttpQueueTest, HeldRequestsWaitForTheLastReleaseAndThenAllRun) {
    startQueue(1);
    // The worker has been through one request and sleeps again.
    queue.sendRequest(server.url("/first"), {}, false, 0);
    ASSERT_TRUE(waitAnswers(1, kQuickMs));
    // The answer can arrive slightly before the worker has finished its bookkeeping. Waiting for
    // an empty worker and then 50 ms more lets it fall asleep, since a worker that is still awake
    // could pick up held requests by itself.
    ASSERT_TRUE(pumpUntil(
        queue, [&] { return queue.pendingRequests(0) == 0; }, kQuickMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        HttpQueue::WakeHold outer(queue);
        {
            // The inner hold ends first and must not wake the worker, because the outer one is
            // still open during the pause that follows.
            HttpQueue::WakeHold inner(queue);
            for (int i = 1; i <= 3; ++i) queue.sendRequest(server.url("/held"), {}, i == 2, i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(server.requestCount(), 1u) << "a held request went out";
        // Held requests are already queued and counted; only the wake-up is put off.
        EXPECT_EQ(queue.pendingRequests(0), 3);
    }
    ASSERT_TRUE(waitAnswers(4, kQuickMs));
    EXPECT_EQ(server.requestCount(), 4u);
    for (const Answer& a : handler.answers) EXPECT_TRUE(a.ok) << a.index;
}

// A hold left open at shutdown does not keep its requests from the drain.
TEST_F(HttpQueueTest, ShutdownRunsWhatAnOpenHoldKeptBack) {
    startQueue(2);
    // No matching release follows, on purpose. Shutdown itself has to get the workers going.
    queue.holdWakes();
    for (int i = 0; i < 4; ++i) queue.sendRequest(server.url("/h"), {}, false, i);
    queue.shutdown();
    EXPECT_EQ(server.requestCount(), 4u);
    // There is no update() call in this test, so these four answers were delivered by shutdown().
    ASSERT_EQ(handler.answers.size(), 4u);
    for (const Answer& a : handler.answers) EXPECT_TRUE(a.ok) << a.index;
}

// ---- failures and retries ----

TEST_F(HttpQueueTest, GetIsRetriedUntilTheFirstSuccessAndKeepsOnlyItsBody) {
    startQueue(1);
    for (int i = 0; i < 3; ++i) server.pushReply({404, "missing " + std::to_string(i), false});
    server.pushReply({200, "fourth", false});
    // Only a fifth try would get this reply, so one try too many shows up in the request count.
    // The first three bodies must not remain in front of "fourth" either.
    server.setDefaultReply({200, "too many tries", false});
    queue.sendRequest(server.url("/rank"), {{"id", "9"}}, false, 5);
    ASSERT_TRUE(waitAnswers(1, kAllTriesMs));

    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_TRUE(handler.answers[0].ok);
    EXPECT_EQ(handler.answers[0].body, "fourth");
}

TEST_F(HttpQueueTest, HttpErrorsAreAnsweredFailedWithTheErrorPage) {
    // A GET gets all five tries; a POST reached the peer and is never sent twice.
    struct Case {
        bool post;
        int status;
        std::size_t tries;
    };
    // The status makes no difference to the number of tries; only the method does. Each GET case
    // runs through all five tries.
    const Case cases[] = {{false, 500, 5}, {false, 404, 5}, {true, 500, 1}, {true, 404, 1}};
    startQueue(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.post ? "POST " : "GET ") + std::to_string(c.status));
        handler.answers.clear();
        // The server's count runs on through the cases, so each one compares the difference. The
        // answers are cleared instead, because the wait below looks for one answer in total.
        const std::size_t before = server.requestCount();
        server.setDefaultReply({c.status, "error page " + std::to_string(c.status), false});
        testing::internal::CaptureStdout();
        Engine::Int32 index = queue.sendRequest(server.url("/event"), {{"k", "v"}}, c.post, 77);
        bool answered = waitAnswers(1, kAllTriesMs);
        // The capture ends before the first ASSERT. Leaving the test with it open would swallow
        // later output.
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(answered);
        EXPECT_EQ(server.requestCount() - before, c.tries);
        EXPECT_FALSE(handler.answers[0].ok);
        EXPECT_EQ(handler.answers[0].index, index);
        EXPECT_EQ(handler.answers[0].custom, 77u);
        EXPECT_EQ(handler.answers[0].body, "error page " + std::to_string(c.status));
        std::string line = "][ERROR][HttpQueue] HTTP failed: succ to get '" + server.url("/event") +
                           "',but response http_code[" + std::to_string(c.status) + "]\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        // The line is known to be present from the check above, so equal first and last positions
        // mean that it occurs exactly once, even after five tries.
        EXPECT_EQ(log.find("HTTP failed"), log.rfind("HTTP failed")) << "one line per request";
    }
}

TEST_F(HttpQueueTest, RefusedConnectionIsAnsweredFailedWithIndexAndCustomData) {
    startQueue(2);
    const ClosedLocalPort closed;
    const int port = closed.port();
    ASSERT_NE(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/status";
    Engine::Int32 get = queue.sendRequest(url, {{"a", "1"}}, false, 11);
    Engine::Int32 post = queue.sendRequest(url, {{"a", "1"}}, true, 22);
    ASSERT_TRUE(waitAnswers(2, kAllTriesMs));
    for (const Answer& a : handler.answers) {
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.body.empty());
        // The custom data is matched through the index, as the two workers may answer in either
        // order.
        EXPECT_EQ(a.custom, a.index == get ? 11u : 22u);
    }
    EXPECT_NE(handler.find(get), nullptr);
    EXPECT_NE(handler.find(post), nullptr);
}

TEST_F(HttpQueueTest, SilentPeerCostsAGetFiveGrowingTriesAndAPostOne) {
    startQueue(2);
    // With the last field set, the server accepts and records a request but sends no answer, so
    // each try runs into its time-out.
    server.setDefaultReply({200, "", true});
    const Engine::UInt64 start = Engine::Timer().now();
    Engine::Int32 get = queue.sendRequest(server.url("/slow"), {}, false, 1);
    Engine::Int32 post = queue.sendRequest(server.url("/slow"), {{"p", "1"}}, true, 2);
    ASSERT_TRUE(waitAnswers(2, kAllTriesMs));

    std::size_t gets = 0, posts = 0;
    // The conditional picks one of the two counters as an lvalue, and the increment applies to
    // that one.
    for (const auto& r : server.requests()) (r.method == "GET" ? gets : posts)++;
    EXPECT_EQ(gets, 5u);
    EXPECT_EQ(posts, 1u);
    ASSERT_NE(handler.find(get), nullptr);
    ASSERT_NE(handler.find(post), nullptr);
    EXPECT_FALSE(handler.find(get)->ok);
    EXPECT_FALSE(handler.find(post)->ok);
    // The five time-outs add up to 7.5 s, so finishing in under 7 s would mean that a try was
    // skipped or cut short. The two workers keep this wait from delaying the POST.
    EXPECT_GE(handler.find(get)->atMs - start, kAllTriesAtLeastMs);
}

TEST_F(HttpQueueTest, PostThatNeverLeftThisHostIsTriedAgain) {
    // Connection attempts to this listener hang, so no byte of the POST leaves and sending it
    // again cannot make it run twice. There is no request to count at the other end, which leaves
    // the elapsed time as evidence.
    FullBacklogListener unreachable;
    if (!unreachable.ok()) GTEST_SKIP() << "cannot make a listener whose connects hang";
    startQueue(1);
    const Engine::UInt64 start = Engine::Timer().now();
    queue.sendRequest("http://127.0.0.1:" + std::to_string(unreachable.port()) + "/pay",
                      {{"order", "1"}}, true, 3);
    ASSERT_TRUE(waitAnswers(1, kAllTriesMs));
    EXPECT_FALSE(handler.answers[0].ok);
    // Each try waits for its connect time-out, so all five ran.
    EXPECT_GE(handler.answers[0].atMs - start, kAllTriesAtLeastMs);
}

// ---- workers, queues and shutdown ----

TEST_F(HttpQueueTest, RequestsGoRoundRobinStartingWithWorkerOne) {
    startQueue(5);
    server.setDefaultReply({200, "", true});  // requests stay on their workers
    for (int i = 0; i < 6; ++i) EXPECT_EQ(queue.sendRequest(server.url("/r"), {}, false, i), i);
    // Indices 0..5 went to workers 1, 2, 3, 4, 0, 1.
    const Engine::Int32 expected[] = {1, 2, 1, 1, 1};
    for (int w = 0; w < 5; ++w) {
        SCOPED_TRACE(w);
        // The count includes the request being carried out: worker 1 has one running and one
        // waiting behind it, which makes 2.
        EXPECT_EQ(queue.pendingRequests(w), expected[w]);
    }
    EXPECT_EQ(queue.pendingRequests(5), 0);
    EXPECT_EQ(queue.pendingRequests(-1), 0);
    // A drain time of 0 gives up at once. The server stays silent, so a patient shutdown would sit
    // through the time-outs.
    queue.shutdown(0);
}

TEST_F(HttpQueueTest, ShutdownDrainsWhatIsQueued) {
    startQueue(2);
    const int kRequests = 10;
    for (int i = 0; i < kRequests; ++i) queue.sendRequest(server.url("/d"), {}, i % 2 == 0, i);
    // Called straight after queueing, with no pumping before it, so running the requests and
    // delivering their answers both fall to shutdown().
    queue.shutdown();

    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kRequests));
    ASSERT_EQ(handler.answers.size(), static_cast<std::size_t>(kRequests));
    for (const Answer& a : handler.answers) {
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.custom, static_cast<Engine::UInt64>(a.index));
        EXPECT_EQ(a.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(queue.workerCount(), 0);
    // After shutdown a request is refused by its return value and gets no answer, so a caller must
    // check for kNotQueued or it will wait for nothing.
    EXPECT_EQ(queue.sendRequest(server.url("/late"), {}, false, 0), HttpQueue::kNotQueued);
}

TEST_F(HttpQueueTest, ShutdownPastItsDrainTimeAnswersAndCountsEveryRequest) {
    startQueue(2);
    server.setDefaultReply({200, "", true});
    const int kRequests = 5;  // two run, three wait behind them
    for (int i = 0; i < kRequests; ++i) queue.sendRequest(server.url("/h"), {}, false, 50 + i);
    // Both workers must be busy before the shutdown. Otherwise one of the two first requests could
    // still be waiting and the logged count would not be 3.
    ASSERT_TRUE(server.waitForRequests(2, kQuickMs));

    testing::internal::CaptureStdout();
    // 100 ms is shorter than the first try's 500 ms time-out, so neither running request can
    // finish by itself in that time.
    queue.shutdown(100);
    std::string log = testing::internal::GetCapturedStdout();

    ASSERT_EQ(handler.answers.size(), static_cast<std::size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        const Answer* a = handler.find(i);
        ASSERT_NE(a, nullptr) << i;
        // Requests cut off in mid-transfer and requests that were not started are answered alike.
        // Only the log line tells how many of them were not sent.
        EXPECT_FALSE(a->ok);
        EXPECT_EQ(a->custom, static_cast<Engine::UInt64>(50 + i));
    }
    EXPECT_NE(log.find("[ERROR][HttpQueue] shutdown: 3 queued requests were never sent"),
              std::string::npos)
        << log;
    EXPECT_EQ(queue.workerCount(), 0);
}

TEST_F(HttpQueueTest, QueuesKeepTheirOwnIndicesAndHandlers) {
    FakeHttpServer otherServer;
    ASSERT_TRUE(otherServer.start());
    otherServer.setDefaultReply({200, "other", false});
    RecordingHandler otherHandler;
    // Declared after its handler and server, so it is destroyed before them even if an ASSERT
    // leaves the test early.
    HttpQueue other;
    ASSERT_TRUE(other.startup(3, &otherHandler));
    startQueue(2);

    for (int i = 0; i < 4; ++i) {
        // Both queues count from 0, so the same index is handed out twice. The custom data, from
        // 1000 and from 2000, shows whose answer a handler received.
        EXPECT_EQ(queue.sendRequest(server.url("/mine"), {}, false, 1000 + i), i);
        EXPECT_EQ(other.sendRequest(otherServer.url("/theirs"), {}, true, 2000 + i), i);
    }
    ASSERT_TRUE(waitAnswers(4, kQuickMs));
    ASSERT_TRUE(pumpUntil(
        other, [&] { return otherHandler.answers.size() >= 4; }, kQuickMs));
    for (const Answer& a : handler.answers) {
        EXPECT_EQ(a.custom, 1000u + static_cast<Engine::UInt64>(a.index));
        EXPECT_EQ(a.body, "ok");
    }
    for (const Answer& a : otherHandler.answers) {
        EXPECT_EQ(a.custom, 2000u + static_cast<Engine::UInt64>(a.index));
        EXPECT_EQ(a.body, "other");
    }
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(otherServer.requestCount(), 4u);
    other.shutdown();
}

TEST_F(HttpQueueTest, NoWorkersAskedForStillStartsOne) {
    ASSERT_TRUE(queue.startup(0, &handler));
    EXPECT_EQ(queue.workerCount(), 1);
    queue.sendRequest(server.url("/one"), {}, false, 1);
    ASSERT_TRUE(waitAnswers(1, kQuickMs));
    EXPECT_TRUE(handler.answers[0].ok);
    // The second startup is refused while the queue is running, so the number of workers and the
    // handler cannot be changed in that way.
    EXPECT_FALSE(queue.startup(2, &handler)) << "a started queue refuses a second startup";
}

// ---- TLS ----

constexpr int kToolMs = 10000;

std::string supportFile(const char* name) {
    const char* root = std::getenv("GS_SOURCE_DIR");
    // __FILE__ may be a path relative to the directory the compiler ran in, so the environment
    // variable comes first and lets the test run from elsewhere.
    std::filesystem::path dir = root != nullptr
                                    ? std::filesystem::path(root) / "tests/Projects/Public"
                                    : std::filesystem::path(__FILE__).parent_path();
    return (dir / "support" / name).string();
}

class HttpQueueTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, but TearDown still runs, which is why it
        // checks for an empty mDir.
        if (::access(kOpenssl, X_OK) != 0 || ::access(kPython, X_OK) != 0) {
            GTEST_SKIP() << "needs " << kOpenssl << " and " << kPython;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "gs-httpq-XXXXXX").string();
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        // Stored only once the directory exists, because TearDown deletes whatever this names,
        // with all its contents.
        mDir = pattern;
    }

    void TearDown() override {
        if (!mDir.empty()) std::filesystem::remove_all(mDir);
    }

    // A self-signed certificate naming san (for example "IP:127.0.0.1") and its key.
    bool makeCertificate(const std::string& name, const std::string& san) {
        ChildProcess openssl;
        // -nodes leaves the key unencrypted, so the server can load it without asking for a
        // passphrase.
        if (!openssl.start({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt",
                            "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                            "/CN=gs-http-queue-test", "-addext", "subjectAltName=" + san, "-keyout",
                            keyFile(name), "-out", certFile(name)})) {
            return false;
        }
        int code = -1;
        // Both conditions count: the tool must end within the time limit and must also report
        // success.
        return openssl.wait(kToolMs, code) && code == 0;
    }

    std::string certFile(const std::string& name) const { return mDir + "/" + name + ".crt"; }
    std::string keyFile(const std::string& name) const { return mDir + "/" + name + ".key"; }

    static constexpr const char* kOpenssl = "/usr/bin/openssl";
    static constexpr const char* kPython = "/usr/bin/python3";
    std::string mDir;
};

TEST_F(HttpQueueTlsTest, PeersAreVerifiedAgainstTheConfiguredAuthority) {
    struct Case {
        const char* what;
        const char* san;
        bool trustIt;
        bool ok;
    };
    // A self-signed certificate is its own authority, so trusting it means passing its file to
    // startup(). The third case is trusted but names another host, which shows that the name is
    // checked separately from the signature.
    const Case cases[] = {
        {"unknown authority", "IP:127.0.0.1", false, false},
        {"trusted and matching", "IP:127.0.0.1", true, true},
        {"trusted, other host", "DNS:elsewhere.invalid", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "peer" + std::to_string(n++);
        ASSERT_TRUE(makeCertificate(name, c.san));
        ChildProcess server;
        ASSERT_TRUE(
            server.start({kPython, supportFile("tls_server.py"), certFile(name), keyFile(name)}));
        std::string port;
        // The script prints its port as one line, so the test need not choose a port that might be
        // taken.
        ASSERT_TRUE(server.readLine(port, kToolMs));

        RecordingHandler handler;
        HttpQueue queue;
        // An empty path names no extra authority, which leaves the self-signed certificate unknown
        // to the client.
        ASSERT_TRUE(queue.startup(1, &handler, c.trustIt ? certFile(name) : std::string()));
        testing::internal::CaptureStdout();
        queue.sendRequest("https://127.0.0.1:" + port + "/secure", {{"a", "1"}}, false, 9);
        bool answered = pumpUntil(
            queue, [&] { return !handler.answers.empty(); }, kAllTriesMs);
        // Stopped before the capture ends, so that the queue's output up to its last line is in
        // the log.
        queue.shutdown();
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(answered);
        EXPECT_EQ(handler.answers[0].ok, c.ok) << log;
        if (c.ok) {
            EXPECT_EQ(handler.answers[0].body, "secure");
        } else {
            EXPECT_NE(
                log.find("HTTP failed: Failed to get 'https://127.0.0.1:" + port + "/secure' [SSL"),
                std::string::npos)
                << log;
        }
    }
}

TEST(HttpQueue, RefusesRequestsBeforeStartup) {
    HttpQueue queue;
    // No workers exist yet, so the address is not contacted. The test also destroys a queue that
    // was never started, which has to work without a shutdown() call.
    EXPECT_EQ(queue.sendRequest("http://127.0.0.1:1/", {}, false, 0), HttpQueue::kNotQueued);
    EXPECT_EQ(queue.workerCount(), 0);
}

}  // namespace
