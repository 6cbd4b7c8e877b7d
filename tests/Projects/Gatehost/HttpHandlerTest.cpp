/*
 * These tests run the HTTP verifier base class's transfer calls against a small server inside the
 * test process. ProbeHandler makes the transfer methods callable, and HttpBase sets libcurl up
 * before the first test and releases it after the last. Each transfer reports success as a bool
 * and hands the body back through a string, while the server keeps the raw requests for checking.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "Projects/Gatehost/HttpAuthSystemHandler.h"
#include "Projects/Gatehost/support/FakeHttpServer.h"
#include "support/FreePort.h"

namespace {

// Exposes the transfer operations of the HTTP verifier base.
class ProbeHandler : public HttpAuthSystemHandler {
public:
    ProbeHandler() : HttpAuthSystemHandler("Handler_Probe") {}
    bool startup(const char* verifyUrl, bool isDebug, Json::Value&) override {
        startBase(verifyUrl, isDebug);
        return true;
    }
    bool handleAuth(const char*, AuthSystem::Result*) override { return true; }

    using HttpAuthSystemHandler::httpGet;
    using HttpAuthSystemHandler::httpPost;
    using HttpAuthSystemHandler::httpPostForm;
    using HttpAuthSystemHandler::urlEncode;
    const std::string& url() const { return mVerifyUrl; }
};

class HttpBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
};

TEST_F(HttpBase, GetAndPostDeliverTheReplyBody) {
    FakeHttpServer server("{\"state\":1}");
    ProbeHandler probe;
    Json::Value options;
    ASSERT_TRUE(probe.startup(server.url().c_str(), false, options));
    EXPECT_EQ(probe.url(), server.url());

    std::string reply;
    // The encoded value arrives as a%20b%26c; left raw, the & would start a second query
    // parameter.
    ASSERT_TRUE(probe.httpGet(server.url() + "?sid=" + ProbeHandler::urlEncode("a b&c"), reply));
    EXPECT_EQ(reply, "{\"state\":1}");
    ASSERT_TRUE(probe.httpPost(server.url(), "x=1&y=2", reply, {"Content-Type: text/plain"}));
    EXPECT_EQ(reply, "{\"state\":1}");
    ASSERT_TRUE(probe.httpPostForm(server.url(), {{"sid", "s1"}, {"sign", "abc"}}, reply));
    EXPECT_EQ(reply, "{\"state\":1}");

    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rfind("GET /verify?sid=a%20b%26c HTTP/1.1", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("POST /verify", 0), 0u);
    EXPECT_NE(requests[1].find("Content-Type: text/plain"), std::string::npos);
    // The blank line ends the headers, so the match proves the form text went out as the body,
    // unchanged.
    EXPECT_NE(requests[1].find("\r\n\r\nx=1&y=2"), std::string::npos);
    EXPECT_NE(requests[2].find("multipart/form-data"), std::string::npos);
    EXPECT_NE(requests[2].find("name=\"sid\"\r\n\r\ns1\r\n"), std::string::npos) << requests[2];
    EXPECT_NE(requests[2].find("name=\"sign\"\r\n\r\nabc\r\n"), std::string::npos);
}

TEST_F(HttpBase, ReplyLargerThanTheBufferFailsTheTransfer) {
    // One byte over the limit must fail the transfer and leave reply empty, not truncated; the
    // second server shows that exactly RecvBufferSize bytes still fit.
    FakeHttpServer server(std::string(HttpAuthSystemHandler::RecvBufferSize + 1, 'x'));
    ProbeHandler probe;
    std::string reply;
    EXPECT_FALSE(probe.httpGet(server.url(), reply));
    EXPECT_TRUE(reply.empty());

    FakeHttpServer exact(std::string(HttpAuthSystemHandler::RecvBufferSize, 'y'));
    ASSERT_TRUE(probe.httpGet(exact.url(), reply));
    EXPECT_EQ(reply.size(), static_cast<size_t>(HttpAuthSystemHandler::RecvBufferSize));
}

TEST_F(HttpBase, UnreachableServiceFailsTheTransfer) {
    ProbeHandler probe;
    std::string reply;
    EXPECT_FALSE(probe.httpGet("http://127.0.0.1:" + std::to_string(pickFreePort()) + "/", reply));
}

TEST_F(HttpBase, WriteCallbackWithoutAVerifierTakesNothing) {
    char data[4] = {1, 2, 3, 4};
    // libcurl takes a count other than the 4 bytes offered as a write error and aborts the
    // transfer.
    EXPECT_EQ(HttpAuthSystemHandler::onRecvData(data, 1, 4, nullptr), 0u);
}

}  // namespace
