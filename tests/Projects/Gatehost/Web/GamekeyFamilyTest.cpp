/*
 * Checks a family of login verifiers that share one signed POST protocol and differ in option
 * names, logger name and account prefix. A table drives the parameterized tests, so each member is
 * run against a fake channel service for its request and again for its log line. The finer rules
 * on replies, code shape, empty parts, time and transfers are checked on AT_HuaWei as a reference
 * for the shared protocol. A test queues the reply first, then runs a colon-separated code through
 * the handler, then reads back the recorded request. The last two tests go through AuthSystem with
 * one worker thread, where a failed transfer leads to retries.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystem.h"
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"
#include "support/VerifierHarness.h"

namespace {

using Fields = FakeChannelService::Fields;

// One member of the family: its key, the stem of its option names and its account prefix
// (null: the code's label and "_").
struct Member {
    const char* key;
    // Joined with "_GameKey" and "_SecurityKey", so "YouKu" reads YouKu_GameKey and
    // YouKu_SecurityKey.
    const char* optionStem;
    const char* prefix;
};

// The stem equals the key without "AT_" except for AT_DvexAndroid, which reads the YouKu options.
// A prefix need not be the lower-cased name: AT_GioneeTwo makes "gionee2_" accounts. Keys must
// stay distinct because they also name the test instances, and adding a row means raising the
// count in TableCoversFiftyEightRegisteredKeys.
const Member kMembers[] = {
    {"AT_KY", "KY", "ky_"},
    {"AT_YY", "YY", "yy_"},
    {"AT_DangLe", "DangLe", "dangle_"},
    {"AT_HuaWei", "HuaWei", "huawei_"},
    {"AT_Oppo", "Oppo", "oppo_"},
    {"AT_Vivo", "Vivo", "vivo_"},
    {"AT_Gionee", "Gionee", "gionee_"},
    {"AT_WanDouJia", "WanDouJia", "wandoujia_"},
    {"AT_YouKu", "YouKu", "youku_"},
    {"AT_AnZhi", "AnZhi", "anzhi_"},
    {"AT_Lenovo", "Lenovo", "lenovo_"},
    {"AT_EWan", "EWan", "ewan_"},
    {"AT_KuaiFa", "KuaiFa", "kuaifa_"},
    {"AT_DvexAndroid", "YouKu", "dvexandroid_"},
    {"AT_AppChina", "AppChina", "appchina_"},
    {"AT_CoolPad", "CoolPad", "coolpad_"},
    {"AT_SY37", "SY37", "sy37_"},
    {"AT_MZ", "MZ", "mz_"},
    {"AT_BaoFeng", "BaoFeng", "baofeng_"},
    {"AT_PPS", "PPS", "pps_"},
    {"AT_SoGou", "SoGou", "sogou_"},
    {"AT_PPTV", "PPTV", "pptv_"},
    {"AT_4399", "4399", "4399_"},
    {"AT_OuWan", "OuWan", "ouwan_"},
    {"AT_XX", "XX", "xx_"},
    {"AT_PiPa", "PiPa", "pipa_"},
    {"AT_KuGou", "KuGou", "kugou_"},
    {"AT_NetEase", "NetEase", "netease_"},
    {"AT_GFan", "GFan", "gfan_"},
    {"AT_XunLei", "XunLei", "xunlei_"},
    {"AT_Sina", "Sina", nullptr},
    {"AT_JinRiTouTiao", "JinRiTouTiao", "jinritoutiao_"},
    {"AT_KaoPu", "KaoPu", "kaopu_"},
    {"AT_MiGu", "MiGu", "migu_"},
    {"AT_LeWan", "LeWan", "lewan_"},
    {"AT_AnFeng", "AnFeng", "anfeng_"},
    {"AT_ZhangYue", "ZhangYue", "zhangyue_"},
    {"AT_ChongChong", "ChongChong", "chongchong_"},
    {"AT_RuiGao", "RuiGao", "ruigao_"},
    {"AT_SoHu", "SoHu", "sohu_"},
    {"AT_AiPai", "AiPai", "aipai_"},
    {"AT_TT", "TT", "tt_"},
    {"AT_Mian", "Mian", "mian_"},
    {"AT_DianXin", "DianXin", "dianxin_"},
    {"AT_LinYou", "LinYou", nullptr},
    {"AT_HaiMa", "HaiMa", "haima_"},
    {"AT_MM", "MM", "mm_"},
    {"AT_LeShi", "LeShi", "leshi_"},
    {"AT_7K", "7K", "7k_"},
    {"AT_RenRen", "RenRen", "renren_"},
    {"AT_Wo", "Wo", "wo_"},
    {"AT_KuWo", "KuWo", "kuwo_"},
    {"AT_MuMaYi", "MuMaYi", "mumayi_"},
    {"AT_GioneeTwo", "GioneeTwo", "gionee2_"},
    {"AT_YeShen", "YeShen", "yeshen_"},
    {"AT_TTYuYin", "TTYuYin", "ttyuyin_"},
    {"AT_49You", "49You", "49you_"},
    {"AT_WYH", "WYH", "wyh_"},
};

// Names a member by its key in test output.
void PrintTo(const Member& m, std::ostream* os) { *os << m.key; }

std::string md5(const std::string& text) { return Engine::StringUtils::calMD5(text); }

// The message is digested alone first, then the digest text is joined with the key and digested
// again. The message must be the URL-encoded fields in sending order, without _sign itself.
std::string expectedSign(const std::string& message, const std::string& securityKey) {
    return md5(md5(message) + securityKey);
}

// Options with the member's keys, and decoys under the channel's own name where the member
// reads another channel's options.
Json::Value optionsFor(const Member& m) {
    Json::Value options(Json::objectValue);
    const std::string stem = m.optionStem;
    options[stem + "_GameKey"] = "gk-" + stem;
    options[stem + "_SecurityKey"] = "sk-" + stem;
    // Dropping the three characters of "AT_" turns AT_DvexAndroid into "DvexAndroid", which
    // differs from its stem "YouKu". A handler that read DvexAndroid_GameKey would then send
    // "decoy" where the test expects "gk-YouKu".
    const std::string own = std::string(m.key).substr(3);
    if (own != stem && own != "KY") {
        options[own + "_GameKey"] = "decoy";
        options[own + "_SecurityKey"] = "decoy";
    }
    return options;
}

// One instance runs per table row; GetParam returns the row, and the base fixture supplies the
// fake service and verify.
class GamekeyMemberTest : public WebVerifierTest, public ::testing::WithParamInterface<Member> {};

TEST_P(GamekeyMemberTest, SignsPostsAndNamesTheAccount) {
    const Member& m = GetParam();
    const std::string stem = m.optionStem;
    mService.pushReply(R"({"result":"0"})");

    // openid needs encoding in the signed message; "#" in the token becomes ":".
    const VerifyOutcome out = verify(m.key, optionsFor(m), "open id+1:u7:to#k#en:lbl");
    // These two stop the test on failure, since the checks after them read a request that may not
    // exist if the call went wrong.
    ASSERT_TRUE(out.mFinished);
    ASSERT_EQ(out.mResult.mResult, AuthSystem::RT_Ok);
    // For AT_HuaWei this is "huawei_u7". AT_Sina has no prefix, so the fourth part of the code
    // gives "lbl_u7".
    EXPECT_EQ(out.mResult.mAccount, m.prefix ? std::string(m.prefix) + "u7" : "lbl_u7");

    ASSERT_EQ(mService.requestCount(), 1u);
    const FakeChannelService::Request req = mService.lastRequest();
    EXPECT_EQ(req.mMethod, "POST");
    EXPECT_EQ(req.mTarget, "/verify") << "nothing is added to the configured URL";
    EXPECT_NE(req.header("content-type").find("multipart/form-data"), std::string::npos);
    // The signature is taken over the encoded text: the space turns into "+", the plus sign into
    // "%2B", and the colons made from "#" into "%3A". The timestamp matches only while the test
    // clock stands at 1700000000.
    const std::string message =
        "gamekey=gk-" + stem + "&openid=open+id%2B1&timestamp=1700000000&token=to%3Ak%3Aen";
    // The form carries the same values unencoded, so one value has two forms: "open id+1" in the
    // body and "open+id%2B1" under the signature. The comparison also covers the order of the
    // fields and rules out extra ones.
    const Fields expected = {{"gamekey", "gk-" + stem},
                             {"openid", "open id+1"},
                             {"timestamp", "1700000000"},
                             {"token", "to:k:en"},
                             {"_sign", expectedSign(message, "sk-" + stem)}};
    EXPECT_EQ(req.formFields(), expected);
}

TEST_P(GamekeyMemberTest, LogsUnderItsOwnName) {
    const Member& m = GetParam();
    // A confirming reply stands ready, so a handler that asked the service in spite of the bad
    // code would be noticed by its request.
    mService.setDefaultReply(FakeChannelService::Reply{R"({"result":"0"})"});
    testing::internal::CaptureStdout();
    // Three parts where four are needed. The refusal is a final verdict and not a transfer
    // failure, so mFinished is true although nothing was sent.
    const VerifyOutcome out = verify(m.key, optionsFor(m), "o:u7:t");
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.mFinished);
    EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
    EXPECT_EQ(mService.requestCount(), 0u);
    // The logger is "Handler_" followed by the key without "AT_".
    const std::string line = "[ERROR][Handler_" + std::string(m.key).substr(3) +
                             "] Auth verfiy error: pasing response json data failed.\n";
    EXPECT_NE(logged.find(line), std::string::npos) << logged;
}

// The generator drops "AT_", which gives names such as
// AllMembers/GamekeyMemberTest.LogsUnderItsOwnName/HuaWei. The test framework accepts only
// letters, digits and underscores here and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(AllMembers, GamekeyMemberTest, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<Member>& param) {
                             return std::string(param.param.key).substr(3);
                         });

// The fixed count makes a lost or added row visible, and the loop shows that each key in the table
// is known to the factory.
TEST(GamekeyFamilyTest, TableCoversFiftyEightRegisteredKeys) {
    EXPECT_EQ(sizeof(kMembers) / sizeof(kMembers[0]), 58u);
    for (const Member& m : kMembers)
        EXPECT_TRUE(AuthSystemHandlerFactory::getInstance()->isRegistered(m.key)) << m.key;
}

TEST(GamekeyFamilyTest, UrlEncodeKeepsUnreservedAndEncodesTheRest) {
    struct Row {
        std::string in;
        std::string out;
    };
    // Encoding works on single bytes and writes upper-case hex, so the lone byte 0xE4 gives "%E4".
    // A space becomes "+", hence a real plus has to become "%2B" to stay distinct. Signatures are
    // computed over this form, so a changed rule here would change them too.
    const Row rows[] = {
        {"", ""},        {"AZaz09-_.~", "AZaz09-_.~"},
        {" ", "+"},      {"+/=:%", "%2B%2F%3D%3A%25"},
        {"\xE4", "%E4"}, {"#", "%23"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(GamekeyAuthSystemHandler::UrlEncode(r.in), r.out);
    }
    // The values 9 and 10 sit on either side of the step from digits to letters, and 15 is the
    // largest value of one hex digit.
    EXPECT_EQ(GamekeyAuthSystemHandler::ToHex(9), '9');
    EXPECT_EQ(GamekeyAuthSystemHandler::ToHex(10), 'A');
    EXPECT_EQ(GamekeyAuthSystemHandler::ToHex(15), 'F');
    std::string text = "a#b##";
    EXPECT_EQ(GamekeyAuthSystemHandler::replace_all(text, "#", ":"), "a:b::");
    // The search has to go on behind the inserted text. Starting again at the front of "aa" would
    // find another "a" each time and never finish.
    std::string growing = "aa";
    EXPECT_EQ(GamekeyAuthSystemHandler::replace_all(growing, "a", "aa"), "aaaa")
        << "a replacement containing the searched text must still end";
}

// Fixture for the one member used as reference. Its codes have four parts: openid, user id, token
// and label. The label plays no part in a HuaWei account name, so "o:u7:t:l" leads to "huawei_u7".
class GamekeyReferenceTest : public WebVerifierTest {
protected:
    static Json::Value options() {
        Json::Value o(Json::objectValue);
        o["HuaWei_GameKey"] = "gk";
        o["HuaWei_SecurityKey"] = "sk";
        return o;
    }
    VerifyOutcome huawei(const std::string& code) { return verify("AT_HuaWei", options(), code); }
};

TEST_F(GamekeyReferenceTest, ReplyTable) {
    struct Row {
        const char* reply;
        int status;
        bool accepted;
    };
    // Each reply answers the same code, so a userid is compared with "u7". The result must be
    // exactly the JSON text "0"; "00", the number 0 and an array holding "0" are refused. The
    // userid may be absent, but one that is present has to match. Bodies that are not objects, or
    // not JSON at all, are refused as well.
    const Row rows[] = {
        {R"({"result":"0"})", 200, true},
        {R"({"result":"0"})", 500, true},  // only the body decides
        {R"({"result":"0","userid":"u7"})", 200, true},
        {R"({"result":"0","userid":"u8"})", 200, false},  // the service confirmed another user
        {R"({"result":"0","userid":7})", 200, false},
        {R"({"result":"1"})", 200, false},
        {R"({"result":"00"})", 200, false},
        {R"({"result":null})", 200, false},
        {R"({"result":0})", 200, false},  // a number is not the text "0"
        {R"({"result":["0"]})", 200, false},
        {R"({"result":true})", 200, false},
        {R"({})", 200, false},
        {R"(["0"])", 200, false},
        {"null", 200, false},
        {"0", 200, false},
        {"<html>error</html>", 200, false},
        {"", 200, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reply);
        mService.pushReply(FakeChannelService::Reply{r.reply, r.status});
        const VerifyOutcome out = huawei("o:u7:t:l");
        // Even an unreadable body counts as finished, because the service did answer. False is
        // kept for transfers that failed.
        EXPECT_TRUE(out.mFinished);
        EXPECT_EQ(out.accepted(), r.accepted);
        EXPECT_EQ(out.mResult.mResult, r.accepted ? AuthSystem::RT_Ok : AuthSystem::RT_AuthFailed);
        EXPECT_EQ(out.mResult.mAccount, r.accepted ? "huawei_u7" : "");
    }
    // One request per row shows that the handler does not ask again by itself after a refusal, an
    // unreadable body or status 500.
    EXPECT_EQ(mService.requestCount(), sizeof(rows) / sizeof(rows[0]));
}

TEST_F(GamekeyReferenceTest, CodesOfTheWrongShapeMakeNoRequest) {
    mService.setDefaultReply(FakeChannelService::Reply{R"({"result":"0"})"});
    // Three parts, five parts, an empty code and a single part: each misses the required four and
    // is refused before anything is sent.
    for (const char* code : {"o:u:t", "o:u:t:l:x", "", "plain"}) {
        SCOPED_TRACE(code);
        const VerifyOutcome out = huawei(code);
        EXPECT_TRUE(out.mFinished);
        EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
    }
    EXPECT_EQ(mService.requestCount(), 0u);
}

TEST_F(GamekeyReferenceTest, EmptyPartsAreSentButNoSharedAccountIsMade) {
    mService.setDefaultReply(FakeChannelService::Reply{R"({"result":"0"})"});
    // Four parts, the last one empty: verified normally.
    EXPECT_EQ(huawei("o:u7:t:").mResult.mAccount, "huawei_u7");
    // Three colons alone: a request with empty fields, but no account "huawei_".
    const VerifyOutcome out = huawei(":::");
    EXPECT_TRUE(out.mFinished);
    EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
    // Both calls reached the service, so empty parts are no error of shape. The second was refused
    // although the reply said "0", because its user id was empty.
    ASSERT_EQ(mService.requestCount(), 2u);
    const Fields fields = mService.lastRequest().formFields();
    // The size is checked before indexing. The order is gamekey, openid, timestamp, token, _sign,
    // which puts openid at 1 and token at 3.
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[1], Fields::value_type("openid", ""));
    EXPECT_EQ(fields[3], Fields::value_type("token", ""));
}

TEST_F(GamekeyReferenceTest, HashOnlyBecomesColonInTheToken) {
    mService.pushReply(R"({"result":"0"})");
    // Three parts carry a "#", and only the token is rewritten. The openid is sent as "o#1" and
    // signed as "o%231", the token is sent as "t:3" and signed as "t%3A3". The user id keeps its
    // "#" in the account and is not among the signed fields.
    const VerifyOutcome out = huawei("o#1:u#2:t#3:l");
    EXPECT_EQ(out.mResult.mAccount, "huawei_u#2");
    const Fields fields = mService.lastRequest().formFields();
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[1].second, "o#1");
    EXPECT_EQ(fields[3].second, "t:3");
    EXPECT_EQ(fields[4].second,
              expectedSign("gamekey=gk&openid=o%231&timestamp=1700000000&token=t%3A3", "sk"));
}

TEST_F(GamekeyReferenceTest, EachCallSignsWithItsOwnTime) {
    // Both calls share one handler, so a timestamp or signature kept from construction or from the
    // first call would show up.
    std::unique_ptr<AuthSystemHandler> handler = make("AT_HuaWei", mService.url(), options());
    ASSERT_TRUE(handler);
    mService.setDefaultReply(FakeChannelService::Reply{R"({"result":"1"})"});
    // The clock has to be set before each run, as the timestamp is taken during the call.
    AuthClock::fix(1700000001);
    run(*handler, "o:u:t:l");
    AuthClock::fix(1700000002);
    run(*handler, "o:u:t:l");
    const std::vector<FakeChannelService::Request> reqs = mService.requests();
    ASSERT_EQ(reqs.size(), 2u);
    const Fields a = reqs[0].formFields(), b = reqs[1].formFields();
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(a[2].second, "1700000001");
    EXPECT_EQ(b[2].second, "1700000002");
    // Code and keys are the same in both calls, so the timestamp alone must make the signatures
    // differ.
    EXPECT_NE(a[4].second, b[4].second);
}

TEST_F(GamekeyReferenceTest, FailedTransferReturnsFalseAndTheNextCallReadsOnlyItsReply) {
    std::unique_ptr<AuthSystemHandler> handler = make("AT_HuaWei", mService.url(), options());
    ASSERT_TRUE(handler);
    FakeChannelService::Reply drop;
    drop.mDrop = true;
    // Replies are used in the order they were queued: the first call meets the dropped connection
    // and the second gets the confirmation. One handler makes both calls, so anything left over
    // from the failure would disturb the second.
    mService.pushReply(drop);
    mService.pushReply(R"({"result":"0"})");
    VerifyOutcome out = run(*handler, "o:u7:t:l");
    // False means that no verdict was reached, which lets the caller try again. The result still
    // reads RT_AuthFailed, so a caller that looks at the result alone sees a refusal.
    EXPECT_FALSE(out.mFinished);
    EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
    out = run(*handler, "o:u7:t:l");
    EXPECT_TRUE(out.mFinished);
    EXPECT_EQ(out.mResult.mAccount, "huawei_u7");

    // A service that cannot be reached must lead to the same outcome as a connection dropped after
    // the request.
    std::unique_ptr<AuthSystemHandler> unreachable =
        make("AT_HuaWei", FakeChannelService::closedUrl(), options());
    ASSERT_TRUE(unreachable);
    out = run(*unreachable, "o:u7:t:l");
    EXPECT_FALSE(out.mFinished);
    EXPECT_EQ(out.mResult.mResult, AuthSystem::RT_AuthFailed);
}

TEST_F(GamekeyReferenceTest, MissingOptionsSignWithEmptyKeys) {
    mService.pushReply(R"({"result":"0"})");
    // The game key has the wrong type and the security key is absent. Neither stops the call: the
    // request still has its five fields, with an empty gamekey, and the signature uses an empty
    // key.
    Json::Value odd(Json::objectValue);
    odd["HuaWei_GameKey"] = Json::Value(Json::arrayValue);  // not a text: read as empty
    EXPECT_TRUE(verify("AT_HuaWei", odd, "o:u:t:l").accepted());
    const Fields fields = mService.lastRequest().formFields();
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0].second, "");
    EXPECT_EQ(fields[4].second, expectedSign("gamekey=&openid=o&timestamp=1700000000&token=t", ""));
}

TEST_F(WebVerifierTest, LabelMembersMustAgreeWithTheReplyWhereItNamesTheLabel) {
    // No keys are set for these two members, which does not stop the calls; the replies decide the
    // outcome.
    Json::Value options(Json::objectValue);
    for (const char* key : {"AT_Sina", "AT_LinYou"}) {
        SCOPED_TRACE(key);
        mService.pushReply(R"({"result":"0"})");
        EXPECT_EQ(verify(key, options, "o:7:t:x").mResult.mAccount, "x_7");
        mService.pushReply(R"({"result":"0","channellabel":"x","userid":"7"})");
        EXPECT_EQ(verify(key, options, "o:7:t:x").mResult.mAccount, "x_7");
        // The account starts with the label from the code, here "x". A reply that names "huawei"
        // instead contradicts it and is refused, while a reply without channellabel leaves the
        // label as it stands.
        mService.pushReply(R"({"result":"0","channellabel":"huawei"})");
        EXPECT_FALSE(verify(key, options, "o:7:t:x").accepted());
    }
}

// Runs codes through a started one-worker system and waits (bounded) for one result.
bool waitForResult(AuthSystem& system, AuthSystem::Result& result) {
    // The worker fills in the result on its own thread, so it is polled: 1000 tries with pauses of
    // 10 ms, or roughly ten seconds before giving up.
    for (int i = 0; i < 1000; ++i) {
        if (system.hasResult(&result)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(GamekeyReferenceTest, WorkerRetriesAFailedTransfer) {
    Json::Value opts = options();
    FakeChannelService::Reply drop;
    drop.mDrop = true;
    mService.pushReply(drop);
    mService.pushReply(R"({"result":"0"})");
    AuthSystem system;
    // Both replies are queued before the worker starts. It meets the dropped connection, gets
    // false from the handler and runs the same code again, which uses the second reply and
    // accounts for the two requests counted below.
    ASSERT_TRUE(system.startup(1, "AT_HuaWei", mService.url().c_str(), false, opts));
    system.authIdentifyCode("o:u7:t:l", 3, 9);
    AuthSystem::Result result;
    ASSERT_TRUE(waitForResult(system, result));
    EXPECT_EQ(result.mResult, AuthSystem::RT_Ok);
    EXPECT_EQ(result.mAccount, "huawei_u7");
    // The last argument of authIdentifyCode comes back with the result, which ties an answer to
    // the client that asked.
    EXPECT_EQ(result.mAuthClientID, 9);
    EXPECT_EQ(mService.requestCount(), 2u);
}

TEST_F(GamekeyReferenceTest, WorkerGivesUpOnAnUnreachableServiceAfterBoundedRetries) {
    Json::Value opts = options();
    AuthSystem system;
    ASSERT_TRUE(
        system.startup(1, "AT_HuaWei", FakeChannelService::closedUrl().c_str(), false, opts));
    system.authIdentifyCode("o:u7:t:l", 3, 9);
    AuthSystem::Result result;
    ASSERT_TRUE(waitForResult(system, result));
    // With no transfer ever succeeding, the worker stops retrying and reports RT_NetworkFailed,
    // which sets this case apart from a refusal by the service. It has to happen within the limit
    // of waitForResult, or the test fails earlier.
    EXPECT_EQ(result.mResult, AuthSystem::RT_NetworkFailed);
    EXPECT_EQ(result.mAccount, "");
}

}  // namespace
