/*
 * Checks six login verifiers that ask their channel's service with a GET request: the query each
 * one builds, the replies it accepts and the codes it refuses unsent. They share one set of
 * options. Each verifier's test first looks at one exact request, then hands expectReplies pairs
 * of reply body and expected account, where null stands for a refusal. The tests at the end cut
 * across verifiers and cover the encoding of code parts, failed transfers and log lines; the
 * transfer test also takes in verifiers from outside the six.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "support/VerifierHarness.h"

namespace {

using Fields = FakeChannelService::Fields;

std::string md5(const std::string& text) { return Engine::StringUtils::calMD5(text); }

// One set serves all tests, and each verifier picks out its own names. KingNet has no entry, as
// its request carries just the id and token from the code.
Json::Value options() {
    Json::Value o(Json::objectValue);
    o["iTools_AppID"] = "100";
    o["iTools_AppKey"] = "itKey";
    o["i4_AppID"] = "i4App";
    o["i4_AppKey"] = "i4Key";
    o["LJ_AppID"] = "ljProduct";
    o["LJ_AppKey"] = "ljKey";
    o["BaiDu_AppID"] = "bdApp";
    o["BaiDu_AppSecretKey"] = "bdSecret";
    o["MuZhiWan_AppKey"] = "mzwKey";
    o["MuZhiWan_VerityKey"] = "mzwVerity";
    return o;
}

using GetVerifierTest = WebVerifierTest;

TEST_F(GetVerifierTest, IToolsSignsAndAppendsToTheConfiguredQuery) {
    mService.pushReply(R"({"status":"success"})");
    // The configured URL already has a query, so the new parameters follow "fixed=1" after "&".
    // The signature covers the two signed parameters and leaves "fixed=1" out. The user id 7 is
    // not sent; it only names the account.
    EXPECT_EQ(verify("AT_iTools", options(), "7:s1", "/itools?fixed=1").mResult.mAccount,
              "itools_7");
    const FakeChannelService::Request req = mService.lastRequest();
    EXPECT_EQ(req.mMethod, "GET");
    EXPECT_EQ(req.mTarget,
              "/itools?fixed=1&appid=100&sessionid=s1&sign=" + md5("appid=100&sessionid=s1"));
}

TEST_F(GetVerifierTest, IToolsReplies) {
    // Since the request carries the session alone, a userid in the reply is compared with the 7
    // from the code: "7" agrees and 8 does not. It may also be absent. The status must be the text
    // "success" in lower case.
    expectReplies("AT_iTools", options(), "7:s1",
                  {{R"({"status":"success"})", "itools_7"},
                   {R"({"status":"success","userid":"7"})", "itools_7"},
                   {R"({"status":"success","userid":8})", nullptr},  // another user's session
                   {R"({"status":"Success"})", nullptr},
                   {R"({"status":"fail"})", nullptr},
                   {R"({"status":true})", nullptr},
                   {R"({})", nullptr},
                   {"null", nullptr},
                   {"[\"success\"]", nullptr},
                   {"success", nullptr},
                   {"", nullptr}},
                  "/itools?x=1");
    // An empty user id is refused even when the service confirms the session, as the account would
    // be a bare prefix.
    expectReplies("AT_iTools", options(), ":s1", {{R"({"status":"success"})", nullptr}},
                  "/itools?x=1");
    // The code must have exactly two parts, so one or three are refused before sending.
    expectNoRequest("AT_iTools", options(), {"7", "7:s1:x"});
}

TEST_F(GetVerifierTest, I4AsksWithTheWholeCode) {
    // This verifier does not split the code. The whole of "tok:en" is the token, with the colon
    // sent as "%3A", and the user id comes from the reply.
    mService.pushReply(R"({"status":0,"userid":42})");
    EXPECT_EQ(verify("AT_i4", options(), "tok:en").mResult.mAccount, "i4_42");
    EXPECT_EQ(mService.lastRequest().mMethod, "GET");
    EXPECT_EQ(mService.lastRequest().mTarget, "/verify?token=tok%3Aen");

    // Both status and userid must be JSON numbers, so "42" and "0" as texts are refused. The value
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would turn into 0, so it is refused
    // instead.
    expectReplies("AT_i4", options(), "tok",
                  {{R"({"status":0,"userid":42})", "i4_42"},
                   {R"({"status":0,"userid":"42"})", nullptr},
                   {R"({"status":0})", nullptr},  // no user: never the shared i4_0
                   {R"({"status":0,"userid":4294967296})", nullptr},
                   {R"({"status":1,"userid":42})", nullptr},
                   {R"({"status":2})", nullptr},
                   {R"({"status":3})", nullptr},
                   {R"({"status":4})", nullptr},
                   {R"({"userid":42})", nullptr},
                   {R"({"status":"0","userid":42})", nullptr},
                   {"null", nullptr},
                   {"7", nullptr},
                   {"x", nullptr}});
}

TEST_F(GetVerifierTest, LjReplacesHashInTheTokenAndWantsExactlyTrue) {
    mService.pushReply("true");
    // The account is "lj", the fourth part, "_" and the first part: "ab" and "u1" give "ljab_u1".
    // The fourth part is not sent, and "t#1" goes out as "t:1".
    EXPECT_EQ(verify("AT_LJ", options(), "u1:c1:t#1:ab").mResult.mAccount, "ljab_u1");
    const FakeChannelService::Request req = mService.lastRequest();
    EXPECT_EQ(req.mMethod, "GET");
    EXPECT_EQ(req.mPath, "/verify");
    EXPECT_EQ(
        req.queryFields(),
        (Fields{
            {"userId", "u1"}, {"channel", "c1"}, {"token", "t:1"}, {"productCode", "ljProduct"}}));

    // The body is plain text compared as a whole, so a trailing line break or a capital letter is
    // enough for a refusal.
    expectReplies("AT_LJ", options(), "u1:c1:t:ab",
                  {{"true", "ljab_u1"},
                   {"true\n", nullptr},
                   {"True", nullptr},
                   {"false", nullptr},
                   {"", nullptr}});
    expectReplies("AT_LJ", options(), ":c1:t:ab", {{"true", nullptr}});
    // Four parts are required here, so one, three and five make no request.
    expectNoRequest("AT_LJ", options(), {"u1:c1:t", "u1:c1:t:ab:x", "u1"});
}

TEST_F(GetVerifierTest, BaiDuSignsTheAccessToken) {
    mService.pushReply(R"({"ResultCode":1})");
    // The signature is the digest of AppID, access token and secret key joined without separators.
    // The account id "acc" is not sent, so the reply's UID is what can contradict it.
    EXPECT_EQ(verify("AT_BaiDu", options(), "acc:tok").mResult.mAccount, "baidu_acc");
    EXPECT_EQ(mService.lastRequest().mMethod, "GET");
    EXPECT_EQ(mService.lastRequest().mTarget,
              "/verify?AppID=bdApp&AccessToken=tok&Sign=" + md5("bdApptokbdSecret"));

    // ResultCode must be the number 1, not the text. A UID may be missing, but one that is present
    // has to equal "acc". An array or null has no members to look up and must end in a plain
    // refusal.
    expectReplies("AT_BaiDu", options(), "acc:tok",
                  {{R"({"ResultCode":1})", "baidu_acc"},
                   {R"({"ResultCode":1,"UID":"acc"})", "baidu_acc"},
                   {R"({"ResultCode":1,"UID":"other"})", nullptr},
                   {R"({"ResultCode":2,"ResultMsg":"bad"})", nullptr},
                   {R"({"ResultCode":"1"})", nullptr},
                   {R"({})", nullptr},
                   {R"([1])", nullptr},
                   {"null", nullptr},
                   {"?", nullptr}});
    expectNoRequest("AT_BaiDu", options(), {"acc", "a:b:c"});
}

TEST_F(GetVerifierTest, MuZhiWanAsksWithTheWholeCodeAndAppKey) {
    mService.pushReply(R"({"code":"1","user":{"uid":"u5"}})");
    // The whole code is the token, and the account id comes from "uid" inside the reply's "user"
    // object.
    EXPECT_EQ(verify("AT_MuZhiWan", options(), "a:b").mResult.mAccount, "muzhiwan_u5");
    EXPECT_EQ(mService.lastRequest().mMethod, "GET");
    EXPECT_EQ(mService.lastRequest().mTarget, "/verify?token=a%3Ab&appkey=mzwKey");

    // The code member must be the text "1", whereas uid may be text or a number: 5 gives
    // "muzhiwan_5". Without a uid there is no account to build, so the login is refused.
    expectReplies("AT_MuZhiWan", options(), "tok",
                  {{R"({"code":"1","user":{"uid":"u5"}})", "muzhiwan_u5"},
                   {R"({"code":"1","user":{"uid":5}})", "muzhiwan_5"},
                   {R"({"code":"1"})", nullptr},  // never the shared "muzhiwan_"
                   {R"({"code":"1","user":{}})", nullptr},
                   {R"({"code":1,"user":{"uid":"u5"}})", nullptr},
                   {R"({"code":"0","user":{"uid":"u5"}})", nullptr},
                   {R"({})", nullptr},
                   {"null", nullptr},
                   {"x", nullptr}});
    // Although the code is sent whole, its number of parts still counts: "a:b" passes above, while
    // these two split into four parts and are refused.
    expectNoRequest("AT_MuZhiWan", options(), {"a:b:c:d", ":::"});
}

TEST_F(GetVerifierTest, KingNetAsksWithIdAndToken) {
    mService.pushReply(R"({"ret":0})");
    EXPECT_EQ(verify("AT_KingNet", options(), "k1:tok").mResult.mAccount, "kingnet_k1");
    EXPECT_EQ(mService.lastRequest().mMethod, "GET");
    EXPECT_EQ(mService.lastRequest().mTarget, "/verify?kingnetid=k1&token=tok");

    // Here ret must be present and be the number 0. JsonCpp converts a null value to 0, so reading
    // the number without first checking the member would take {} for a success.
    expectReplies("AT_KingNet", options(), "k1:tok",
                  {{R"({"ret":0})", "kingnet_k1"},
                   {R"({"ret":1,"msg":"bad"})", nullptr},
                   {R"({"ret":"0"})", nullptr},
                   {R"({})", nullptr},  // an absent member confirms nothing
                   {"null", nullptr},
                   {"[0]", nullptr},
                   {"", nullptr}});
    // The id names the account, so an empty one is refused whatever the service says.
    expectReplies("AT_KingNet", options(), ":tok", {{R"({"ret":0})", nullptr}});
    expectNoRequest("AT_KingNet", options(), {"k1", "k1:t:x"});
}

TEST_F(GetVerifierTest, CodePartsCannotAddQueryParameters) {
    struct Row {
        const char* key;
        std::string code;
        const char* name;  // the parameter that must carry the part whole
        std::string value;
    };
    // Holds characters with a meaning in a URL, but no colon, so it stays a single part when a
    // code is split.
    const std::string evil = "t&sign=x&appid=y#z ?";
    const std::vector<Row> rows = {
        {"AT_iTools", "7:" + evil, "sessionid", evil},
        {"AT_i4", evil, "token", evil},
        {"AT_LJ", "u&x=1:c=2:t&y=3:ab", "userId", "u&x=1"},
        {"AT_BaiDu", "acc:" + evil, "AccessToken", evil},
        {"AT_MuZhiWan", evil, "token", evil},
        {"AT_KingNet", "k&ret=0:" + evil, "kingnetid", "k&ret=0"},
    };
    // The verdict does not matter here; the reply just completes each exchange so that the
    // recorded query can be read.
    mService.setDefaultReply(FakeChannelService::Reply{"{}"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        // Only iTools appends to a configured query.
        const bool appends = std::string(r.key) == "AT_iTools";
        verify(r.key, options(), r.code, appends ? "/verify?fixed=1" : "/verify");
        const Fields fields = mService.lastRequest().queryFields();
        // The count matters beside the value: a name sent twice would leave just its last value
        // here.
        size_t named = 0;
        std::string value;
        for (const auto& f : fields) {
            if (f.first == r.name) {
                ++named;
                value = f.second;
            }
        }
        EXPECT_EQ(named, 1u);
        EXPECT_EQ(value, r.value);
        // The LJ token "t&y=3" would show up as a parameter named y if its "&" were sent
        // unencoded.
        for (const auto& f : fields) EXPECT_NE(f.first, "y") << "no parameter from the code";
    }
}

TEST_F(GetVerifierTest, EveryWebVerifierReturnsFalseWhenTheTransferFails) {
    struct Row {
        const char* key;
        std::string code;
    };
    // Each code has a shape its verifier accepts, such as 32 characters for AT_PP. A code of the
    // wrong shape would be refused before the transfer and report finished, which is not the case
    // under test.
    const std::vector<Row> rows = {
        {"AT_91", "1:s"},       {"AT_YWWY", "u:t"},     {"AT_XY", "u:t"},
        {"AT_TB", "42:s"},      {"AT_UC", "sid"},       {"AT_PP", std::string(32, 's')},
        {"AT_iTools", "7:s"},   {"AT_i4", "tok"},       {"AT_LJ", "u:c:t:l"},
        {"AT_BaiDu", "a:t"},    {"AT_MuZhiWan", "tok"}, {"AT_KingNet", "k:t"},
        {"AT_Oppo", "o:u:t:l"},
    };
    const std::string closed = FakeChannelService::closedUrl();
    FakeChannelService::Reply drop;
    drop.mDrop = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        // First the case without any connection, with a handler built for the closed URL; the
        // verify call further down uses the running fake service instead.
        std::unique_ptr<AuthSystemHandler> unreachable = make(r.key, closed, options());
        ASSERT_TRUE(unreachable);
        VerifyOutcome out = run(*unreachable, r.code);
        EXPECT_FALSE(out.mFinished);
        EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);

        // A connection closed without an answer is a failed transfer as well.
        mService.pushReply(drop);
        out = verify(r.key, options(), r.code);
        EXPECT_FALSE(out.mFinished);
        EXPECT_EQ(out.mResult.mAccount, "");
    }
}

// A row gives the key, the code, the reply and the expected log text. The reply is null for codes
// refused before sending, and the text is null where no line is expected. Control characters from
// a reply appear as hex escapes: a line feed as \x0A, an escape as \x1B, a carriage return as
// \x0D. The KingNet success row stops before the port of the URL.
TEST_F(GetVerifierTest, LogLines) {
    expectLogLines(
        options(),
        {{"AT_iTools", "7:s1", R"({"status":"fail"})",
          "[ERROR][Handler_iTools] Auth verfiy failed.\n"},
         {"AT_iTools", "7", nullptr, nullptr},
         {"AT_i4", "tok", R"({"status":1})",
          "[ERROR][Handler_i4] Auth verfiy error: invalid token\n"},
         {"AT_i4", "tok", R"({"status":2})",
          "[ERROR][Handler_i4] Auth verfiy error: invalid user\n"},
         {"AT_i4", "tok", R"({"status":3})",
          "[ERROR][Handler_i4] Auth verfiy error: invalid session\n"},
         {"AT_i4", "tok", R"({"status":4})", "[ERROR][Handler_i4] \n"},
         {"AT_i4", "tok", "x",
          "[ERROR][Handler_i4] Auth verfiy error: pasing response json data failed.\n"},
         {"AT_LJ", "u1:c1:t:ab", "false", "[ERROR][Handler_LJ] Identify code auth failed: "},
         {"AT_LJ", "u1", nullptr, "[ERROR][Handler_LJ] Identify code error: "},
         {"AT_BaiDu", "a:t", R"({"ResultCode":2,"ResultMsg":"m"})",
          "[ERROR][Handler_BaiDu] Auth verfiy error: m.\n"},
         // Text of the reply is escaped: it cannot start a line of its own.
         {"AT_BaiDu", "a:t", R"({"ResultCode":2,"ResultMsg":"m\n[ LOG ][x] y\u001b[2K"})",
          "[ERROR][Handler_BaiDu] Auth verfiy error: m\\x0A[ LOG ][x] y\\x1B[2K.\n"},
         {"AT_BaiDu", "a:t", "[1]", nullptr},
         {"AT_BaiDu", "a", nullptr, nullptr},
         {"AT_MuZhiWan", "tok", R"({"code":"2"})",
          "[ERROR][Handler_MuZhiWan] Auth verfiy errorcode: 2\n"},
         {"AT_MuZhiWan", "tok", R"({"code":"2\r"})",
          "[ERROR][Handler_MuZhiWan] Auth verfiy errorcode: 2\\x0D\n"},
         {"AT_MuZhiWan", "tok", R"({"code":1})", nullptr},
         {"AT_MuZhiWan", "a:b:c:d", nullptr, nullptr},
         {"AT_KingNet", "k1:t", R"({"ret":1,"msg":"m"})",
          "[ERROR][Handler_KingNet] Auth verfiy error: m.\n"},
         {"AT_KingNet", "k1:t", R"({"ret":0})", "[ LOG ][Handler_KingNet] http://127.0.0.1:"},
         {"AT_KingNet", "k1", nullptr, nullptr}});
}

}  // namespace
