/*
 * Checks the web channels that post a form or a JSON body to a service and read its reply. A test
 * queues a reply in mService, runs a code through a channel, then compares the resulting account
 * and the request the service recorded. Reply tables pair a body with the account it must give, or
 * with null where no login may follow. Other helpers check that malformed codes cause no request
 * and that refusals write the expected log text. The channels share one set of options, so the
 * expected requests also show which setting goes into which field.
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

// App ids and keys differ from channel to channel, so a verifier that read another channel's
// setting would produce a different field or digest.
Json::Value options() {
    Json::Value o(Json::objectValue);
    o["91_AppID"] = "app91";
    o["91_AppKey"] = "key91";
    o["YWWY_AppID"] = "appY";
    o["YWWY_AppKey"] = "keyY";
    o["XY_AppID"] = "appX";
    o["XY_AppKey"] = "keyX";
    o["UC_CpID"] = 5;  // a number where a text is expected: read as its decimal text
    o["UC_GameID"] = "77";
    o["UC_ServerID"] = "9";
    o["UC_ChannelID"] = "ch";
    o["UC_ApiKey"] = "ucKey";
    o["PP_AppID"] = "ppApp";
    o["PP_AppKey"] = "ppKey";
    return o;
}

using FormJsonVerifierTest = WebVerifierTest;

TEST_F(FormJsonVerifierTest, NinetyOnePostsSignedForm) {
    mService.pushReply(R"({"ErrorCode":"1"})");
    const VerifyOutcome out = verify("AT_91", options(), "123:abc");
    EXPECT_EQ(out.mResult.mAccount, "91_123");
    const FakeChannelService::Request req = mService.lastRequest();
    EXPECT_EQ(req.mMethod, "POST");
    EXPECT_EQ(req.mTarget, "/verify");
    // The digest runs over the four field values in order and then the key: app91, 4, 123, abc and
    // key91 join to app914123abckey91. The key is part of the digest but is not sent as a field.
    const Fields expected = {{"AppId", "app91"},
                             {"Act", "4"},
                             {"Uin", "123"},
                             {"SessionId", "abc"},
                             {"Sign", md5("app914123abckey91")}};
    EXPECT_EQ(req.formFields(), expected);
}

TEST_F(FormJsonVerifierTest, NinetyOneReplies) {
    // Only the text "1" confirms a login. The number 1 is refused, as are a missing code and a
    // body that is not an object.
    expectReplies("AT_91", options(), "123:abc",
                  {{R"({"ErrorCode":"1"})", "91_123"},
                   {R"({"ErrorCode":"0","ErrorDesc":"bad"})", nullptr},
                   {R"({"ErrorDesc":"no code"})", nullptr},
                   {R"({"ErrorCode":1})", nullptr},  // a number, not a text
                   {R"({"ErrorCode":null})", nullptr},
                   {R"(["1"])", nullptr},
                   {"null", nullptr},
                   {"not json", nullptr},
                   {"", nullptr}});
    // The service confirms this one, yet with no user in front of the colon the account would be
    // the bare prefix 91_, so it is refused.
    expectReplies("AT_91", options(), ":abc", {{R"({"ErrorCode":"1"})", nullptr}});
    // A code must split at the colon into exactly two parts, or it is turned down before anything
    // is sent.
    expectNoRequest("AT_91", options(), {"123", "1:2:3", ""});
}

TEST_F(FormJsonVerifierTest, YwwyAndXyPostTheirFormsInOrder) {
    mService.pushReply(R"({"code":0})");
    EXPECT_EQ(verify("AT_YWWY", options(), "u1:tok").mResult.mAccount, "ywwy_u1");
    // The two channels name and order their fields differently: here appid comes last, while in
    // the XY form it stands between uid and token.
    EXPECT_EQ(mService.lastRequest().formFields(),
              (Fields{{"userid", "u1"}, {"token", "tok"}, {"appid", "appY"}}));

    mService.pushReply(R"({"ret":0})");
    EXPECT_EQ(verify("AT_XY", options(), "u2:tok2").mResult.mAccount, "xy_u2");
    EXPECT_EQ(mService.lastRequest().formFields(),
              (Fields{{"uid", "u2"}, {"appid", "appX"}, {"token", "tok2"}}));

    // A code ending in ":" has an empty second part and is posted.
    mService.pushReply(R"({"code":0})");
    EXPECT_EQ(verify("AT_YWWY", options(), "u1:").mResult.mAccount, "ywwy_u1");
    EXPECT_EQ(mService.lastRequest().formFields()[1], Fields::value_type("token", ""));
}

TEST_F(FormJsonVerifierTest, YwwyAndXyReplies) {
    // Zero means success here, which makes loose conversion risky: 0.5 cut to an integer, false
    // and null would each read as 0. The member therefore has to be a number equal to zero; 0.0
    // qualifies, the text "0" does not.
    expectReplies("AT_YWWY", options(), "u1:tok",
                  {{R"({"code":0})", "ywwy_u1"},
                   {R"({"code":0.0})", "ywwy_u1"},
                   {R"({"code":1,"msg":"bad"})", nullptr},
                   {R"({"code":"0"})", nullptr},
                   {R"({"code":0.5})", nullptr},
                   {R"({"code":false})", nullptr},
                   {R"({"code":null})", nullptr},
                   {R"({})", nullptr},  // an absent member confirms nothing
                   {"null", nullptr},
                   {"[0]", nullptr},
                   {"{", nullptr},
                   {"", nullptr}});
    expectReplies("AT_XY", options(), "u2:tok",
                  {{R"({"ret":0})", "xy_u2"},
                   {R"({"ret":-1,"error":"bad"})", nullptr},
                   {R"({"ret":"0"})", nullptr},
                   {R"({})", nullptr},
                   {"null", nullptr},
                   {"garbage", nullptr}});
    // No user in the code: the account would be shared.
    expectReplies("AT_YWWY", options(), ":tok", {{R"({"code":0})", nullptr}});
    expectReplies("AT_XY", options(), ":tok", {{R"({"ret":0})", nullptr}});
    expectNoRequest("AT_YWWY", options(), {"u1", "a:b:c"});
    expectNoRequest("AT_XY", options(), {"u1", "a:b:c"});
}

TEST_F(FormJsonVerifierTest, TbPostsTheSessionAndComparesNumbers) {
    mService.pushReply("42");
    EXPECT_EQ(verify("AT_TB", options(), "42:sess").mResult.mAccount, "tb_42");
    // The form carries only the session. The user id stays behind and is compared with the number
    // the service answers.
    EXPECT_EQ(mService.lastRequest().formFields(), (Fields{{"k", "sess"}}));

    // The whole reply has to be the number 42. A trailing line break is tolerated, while other
    // trailing text such as abc is not.
    expectReplies("AT_TB", options(), "42:sess",
                  {{"42", "tb_42"},
                   {"42\r\n", "tb_42"},
                   {"42abc", nullptr},  // not a number
                   {"-1", nullptr},
                   {"0", nullptr},
                   {"7", nullptr},
                   {"", nullptr},
                   {"{\"uid\":42}", nullptr}});
    // The ids are compared as numbers, so 007 matches 7, but the account keeps the text of the
    // code and becomes tb_007.
    expectReplies("AT_TB", options(), "007:s", {{"7", "tb_007"}});
    // Ids the service answers for refusals, and ids that are no number, are never sent.
    expectNoRequest("AT_TB", options(),
                    {"42", "a:b:c", "abc:s", "0:s", "-1:s", ":s", "1234567890123456789:s"});
}

TEST_F(FormJsonVerifierTest, UcPostsCompactSignedJson) {
    mService.pushReply(R"({"state":{"code":1},"data":{"accountId":"a9"}})");
    const VerifyOutcome out = verify("AT_UC", options(), "abc");
    EXPECT_EQ(out.mResult.mAccount, "uc_a9");
    const FakeChannelService::Request req = mService.lastRequest();
    EXPECT_EQ(req.mMethod, "POST");
    EXPECT_EQ(req.mTarget, "/verify");
    // The exact text matters: members stand in alphabetical order without blanks, and a line break
    // ends the body. The gameId option "77" goes out as a number, while id is quoted. The digest
    // covers sid=, the code and the key, here sid=abcucKey.
    EXPECT_EQ(req.mBody,
              "{\"data\":{\"sid\":\"abc\"},\"game\":{\"gameId\":77},\"id\":"
              "\"1700000000\",\"sign\":\"" +
                  md5("sid=abcucKey") + "\"}\n");

    // Quotes and back-slashes in the code stay inside the JSON string.
    mService.pushReply("{}");
    verify("AT_UC", options(), "a\"b\\");
    Json::Value sent;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(mService.lastRequest().mBody, sent));
    EXPECT_EQ(sent["data"]["sid"].asString(), "a\"b\\");
    // The count of four shows that the odd code added no member next to data, game, id and sign.
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(FormJsonVerifierTest, UcReplies) {
    // The account id may be text or a number, so 99 gives uc_99. An empty, null or missing id is
    // refused even with state code 1, because the account would shrink to the shared prefix uc_.
    // The state code itself must be the number 1, not the text "1".
    expectReplies("AT_UC", options(), "abc",
                  {{R"({"state":{"code":1},"data":{"accountId":"a9"}})", "uc_a9"},
                   {R"({"state":{"code":1},"data":{"accountId":99}})", "uc_99"},
                   {R"({"state":{"code":1},"data":{}})", nullptr},
                   {R"({"state":{"code":1},"data":{"accountId":""}})", nullptr},
                   {R"({"state":{"code":1},"data":{"accountId":null}})", nullptr},
                   {R"({"state":{"code":1}})", nullptr},
                   {R"({"state":{"code":2,"msg":"m"},"data":{"accountId":"a9"}})", nullptr},
                   {R"({"state":{"code":"1"},"data":{"accountId":"a9"}})", nullptr},
                   {R"({"state":1,"data":{"accountId":"a9"}})", nullptr},
                   {R"({"data":{"accountId":"a9"}})", nullptr},
                   {"[1]", nullptr},
                   {"null", nullptr},
                   {"nope", nullptr},
                   {"", nullptr}});
}

TEST_F(FormJsonVerifierTest, PpPostsCompactSignedJson) {
    // A session of exactly 32 characters is the length this channel accepts.
    const std::string sid(32, 's');
    mService.pushReply(R"({"state":{"code":1},"data":{"accountId":"5","creator":"PP"}})");
    EXPECT_EQ(verify("AT_PP", options(), sid).mResult.mAccount, "pp_5");
    // Compared with the AT_UC body, id is a bare number here, gameId is an object holding the app
    // id as text, and the encrypt and service members are added. The digest again covers sid=, the
    // session and the key.
    EXPECT_EQ(mService.lastRequest().mBody,
              "{\"data\":{\"sid\":\"" + sid +
                  "\"},\"encrypt\":\"md5\",\"gameId\":{\"gameId\":\"ppApp\"},\"id\":1700000000,"
                  "\"service\":\"account.verifySession\",\"sign\":\"" +
                  md5("sid=" + sid + "ppKey") + "\"}\n");
}

TEST_F(FormJsonVerifierTest, PpReplies) {
    const std::string sid(32, 's');
    // The creator picks the account prefix: exactly PP gives pp_, while other text, null or no
    // creator gives uc_. Upper and lower case count, so pp leads to uc_5. A creator of another
    // type, such as 7, refuses the login, and a state code of true is not taken for 1.
    expectReplies("AT_PP", options(), sid,
                  {{R"({"state":{"code":1},"data":{"accountId":"5","creator":"PP"}})", "pp_5"},
                   {R"({"state":{"code":1},"data":{"accountId":"5","creator":"pp"}})", "uc_5"},
                   {R"({"state":{"code":1},"data":{"accountId":"5"}})", "uc_5"},
                   {R"({"state":{"code":1},"data":{"accountId":"5","creator":null}})", "uc_5"},
                   {R"({"state":{"code":1},"data":{"accountId":"5","creator":7}})", nullptr},
                   {R"({"state":{"code":1},"data":{"creator":"PP"}})", nullptr},
                   {R"({"state":{"code":0,"msg":"m"},"data":{"accountId":"5"}})", nullptr},
                   {R"({"state":{"code":true},"data":{"accountId":"5"}})", nullptr},
                   {R"([])", nullptr},
                   {"null", nullptr},
                   {"<html/>", nullptr},
                   {"", nullptr}});
    // One character fewer or more than 32 is already enough to stop the request.
    expectNoRequest("AT_PP", options(), {std::string(31, 's'), std::string(33, 's'), ""});
}

TEST_F(FormJsonVerifierTest, LogLines) {
    const std::string sid(32, 's');
    // A row holds the channel, the code, the reply and the log text. The reply is null for codes
    // turned down before a request, and the text is null where no line is expected. Texts without
    // a closing line break are only the beginning of a line whose rest varies. Spelling counts,
    // since the text is compared as written. The reply {} appears twice for AT_UC because one run
    // writes both the sign line and the refusal.
    expectLogLines(
        options(),
        {{"AT_91", "123:abc", R"({"ErrorCode":"0","ErrorDesc":"bad"})",
          "[ERROR][Handler_91] Auth verfiy error: bad.\n"},
         {"AT_91", "123:abc", "not json",
          "[ERROR][Handler_91] Auth verfiy error: pasing response json data failed.\n"},
         {"AT_91", "123", nullptr, nullptr},
         {"AT_YWWY", "u1:t", R"({"code":1,"msg":"m"})",
          "[ERROR][Handler_YWWY] Auth verfiy error: m.\n"},
         {"AT_YWWY", "u1", nullptr, "[ERROR][Handler_YWWY] Unknownn identifyCode: "},
         {"AT_XY", "u1:t", R"({"ret":2,"error":"e"})",
          "[ERROR][Handler_XY] Auth verfiy error: e.\n"},
         {"AT_XY", "u1", nullptr, "[ERROR][Handler_XY] Unknownn identifyCode: "},
         {"AT_TB", "42:s", "-1", "[ERROR][Handler_TB] Auth verify error: param error.\n"},
         {"AT_TB", "42:s", "5", "[ERROR][Handler_TB] Auth verify error: unknown.\n"},
         {"AT_TB", "42:s", "0", "[ERROR][Handler_TB] Auth verfiy error: session id is invalid.\n"},
         {"AT_TB", "42", nullptr, "[ERROR][Handler_TB] Unknownn identifyCode: "},
         {"AT_UC", "abc", R"({"state":{"code":2,"msg":"m"}})",
          "[ERROR][Handler_UC] Auth verfiy error: m. errorcode=2\n"},
         // An absent state or code reads 0: the service's refusal line.
         {"AT_UC", "abc", "{}", "[ERROR][Handler_UC] Auth verfiy error: . errorcode=0\n"},
         {"AT_UC", "abc", R"({"state":{"msg":"m"}})",
          "[ERROR][Handler_UC] Auth verfiy error: m. errorcode=0\n"},
         {"AT_UC", "abc", "[1]", nullptr},
         {"AT_UC", "abc", "{}", "[ LOG ][Handler_UC] sign: "},
         {"AT_PP", sid, R"({"state":{"code":0,"msg":"m"}})",
          "[ERROR][Handler_PP] Auth verfiy error: m. errorcode=0\n"},
         {"AT_PP", sid, R"({"state":null})",
          "[ERROR][Handler_PP] Auth verfiy error: . errorcode=0\n"},
         {"AT_PP", sid, "[1]",
          "[ERROR][Handler_PP] Auth verfiy error: responseData is not object or null\n"},
         {"AT_PP", "short", nullptr, "[ LOG ][Handler_PP] pp get identifyCode is "}});
}

}  // namespace
