/*
 * Runs channel verifiers that reach a verdict from the code and the options alone, with no service
 * behind them. A table row names a channel and a code; runTable passes it to verify, which creates
 * a new verifier from the factory, starts it and returns the result for comparison. The fixture
 * pins AuthClock for the length of each test, so time-stamped codes give the same verdict on each
 * run. Further tests cover where signing keys come from, which channels admit to not checking
 * codes, and what reaches standard output.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/SignKeys.h"

namespace {

using Result = AuthSystem::Result;

// One verification case: channel key, code, expected outcome and account.
struct Case {
    // The factory name of the channel, such as AT_HM, not a signing key.
    const char* key;
    std::string code;
    AuthSystem::ResultType expected;
    // Includes the channel prefix, as in hm_u1, and is empty for a refused code.
    std::string account;
};

std::string md5(const std::string& text) { return Engine::StringUtils::calMD5(text); }

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string b64(const std::string& text) {
    return Engine::StringUtils::b64Encode(reinterpret_cast<const unsigned char*>(text.data()),
                                          static_cast<Engine::Int32>(text.size()));
}

Json::Value testOptions() {
    Json::Value options(Json::objectValue);
    options["HM_AppKey"] = "hmkey";
    options["Tencent_AppKey"] = "tkey";
    return options;
}

// Runs one code through a fresh verifier of key; handleAuth must come to an end.
Result verify(const char* key, const std::string& code, Json::Value options = testOptions()) {
    std::unique_ptr<AuthSystemHandler> handler =
        AuthSystemHandlerFactory::getInstance()->create(key);
    Result result;
    if (!handler) {
        // ADD_FAILURE records the error without leaving the function, which ASSERT macros cannot
        // do here because verify returns a value.
        ADD_FAILURE() << "no verifier registered under " << key;
        return result;
    }
    EXPECT_TRUE(handler->startup("", false, options));
    EXPECT_TRUE(handler->handleAuth(code.c_str(), &result)) << "a local verdict is final";
    return result;
}

void runTable(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // The trace adds channel and code to a failure message, since the checks below share the
        // same source lines for the whole table.
        SCOPED_TRACE(std::string(c.key) + " code '" + c.code + "'");
        Result r = verify(c.key, c.code);
        EXPECT_EQ(r.mResult, c.expected);
        EXPECT_EQ(r.mAccount, c.account);
    }
}

class LocalVerifier : public ::testing::Test {
protected:
    // Fixed clock for the code-age checks.
    static constexpr Engine::Int64 kNow = 1700000000;
    void SetUp() override { AuthClock::fix(kNow); }
    void TearDown() override { AuthClock::clear(); }

    // Turns seconds into millisecond text by appending three digits: 1700000000 becomes
    // "1700000000123". The non-zero tail shows that the age check copes with a fraction of a
    // second.
    static std::string ms(Engine::Int64 seconds) { return std::to_string(seconds) + "123"; }
};

TEST_F(LocalVerifier, AcceptedCodes) {
    // The two schemes differ: this digest covers the user directly followed by the key, while the
    // AT_HM digest puts a | between them.
    const std::string fbSign = md5(std::string("u42") + kDefaultUserSignKey);
    const std::string hmSign = md5("u1|hmkey");
    const std::string session = b64("open1:token:2:extra");
    // AT_HM takes its digest in either letter case and even accepts an empty user, giving hm_.
    // AT_Facebook and AT_Zantu share one signature but not the prefix. For AT_DvexIOS, a stamp
    // 659999 seconds old still passes, as does one 5000 seconds ahead of the clock.
    const Case cases[] = {
        {"AT_HM", "u1:" + hmSign, AuthSystem::RT_Ok, "hm_u1"},
        {"AT_HM", "u1:" + upper(hmSign), AuthSystem::RT_Ok, "hm_u1"},
        {"AT_HM", ":" + md5("|hmkey"), AuthSystem::RT_Ok, "hm_"},
        {"AT_Facebook", "u42:" + fbSign, AuthSystem::RT_Ok, "fb_u42"},
        {"AT_Zantu", "u42:" + fbSign, AuthSystem::RT_Ok, "u42"},
        {"AT_Tencent", session + ":" + md5(session + ":tkey"), AuthSystem::RT_Ok, "tencent_open1"},
        {"AT_GI", "", AuthSystem::RT_Ok, "gi_"},
        {"AT_GI", "a:b:c", AuthSystem::RT_Ok, "gi_a:b:c"},
        {"AT_YYB", "any code", AuthSystem::RT_Ok, "yyb_any code"},
        {"AT_360", "u7:", AuthSystem::RT_Ok, "360_u7"},
        {"AT_Mi", "m1:tok", AuthSystem::RT_Ok, "mi_m1"},
        {"AT_DvexIOS", "d1:" + ms(kNow - 659999) + ":anything", AuthSystem::RT_Ok, "dvexios_d1"},
        {"AT_DvexIOS", "d1:" + ms(kNow + 5000) + ":", AuthSystem::RT_Ok, "dvexios_d1"},
    };
    runTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(LocalVerifier, RefusedCodes) {
    const std::string fbSign = md5(std::string("u42") + kDefaultUserSignKey);
    const std::string hmSign = md5("u1|hmkey");
    // The digest over this session is right in the first row that uses it, so the refusal there
    // comes from the session holding two fields where the accepted one holds four.
    const std::string twoFields = b64("open1:token");
    // The last two bytes lie outside the base64 alphabet. The code is signed correctly over these
    // very bytes, so a matching digest does not rescue a malformed session.
    const std::string highChar = "QUJD\xC3\xA9";
    // Refusals come in two kinds: AT_360 and AT_DvexIOS answer RT_Unknown, the other channels here
    // RT_AuthFailed. The 660000 second row is the near side of the age limit: one second less is
    // accepted above.
    const Case cases[] = {
        {"AT_HM", "u1", AuthSystem::RT_AuthFailed, ""},
        {"AT_HM", "u1:" + hmSign + ":x", AuthSystem::RT_AuthFailed, ""},
        {"AT_HM", "u1:" + md5("u1|otherkey"), AuthSystem::RT_AuthFailed, ""},
        {"AT_Facebook", "u42:" + upper(fbSign), AuthSystem::RT_AuthFailed, ""},
        {"AT_Facebook", "u42", AuthSystem::RT_AuthFailed, ""},
        {"AT_Zantu", "u43:" + fbSign, AuthSystem::RT_AuthFailed, ""},
        {"AT_Tencent", twoFields + ":" + md5(twoFields + ":tkey"), AuthSystem::RT_AuthFailed, ""},
        {"AT_Tencent", twoFields + ":" + md5(twoFields + ":wrong"), AuthSystem::RT_AuthFailed, ""},
        {"AT_Tencent", twoFields, AuthSystem::RT_AuthFailed, ""},
        {"AT_Tencent", highChar + ":" + md5(highChar + ":tkey"), AuthSystem::RT_AuthFailed, ""},
        {"AT_360", "u7", AuthSystem::RT_Unknown, ""},
        {"AT_360", "a:b:c", AuthSystem::RT_Unknown, ""},
        {"AT_Mi", "a:b:c", AuthSystem::RT_AuthFailed, ""},
        {"AT_Mi", "a", AuthSystem::RT_AuthFailed, ""},
        {"AT_DvexIOS", "d1:" + ms(kNow - 660000) + ":s", AuthSystem::RT_Unknown, ""},
        {"AT_DvexIOS", "d1:abc:s", AuthSystem::RT_Unknown, ""},
        {"AT_DvexIOS", "d1:" + ms(kNow), AuthSystem::RT_Unknown, ""},
    };
    runTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(LocalVerifier, SigningKeyOfFacebookComesFromTheOptions) {
    Json::Value options = testOptions();
    options["Facebook_SignKey"] = "deployment-key";
    EXPECT_EQ(verify("AT_Facebook", "u1:" + md5("u1deployment-key"), options).mResult,
              AuthSystem::RT_Ok);
    // Once the option is set it replaces the built-in key, so a code signed with the default must
    // stop working.
    EXPECT_EQ(verify("AT_Facebook", "u1:" + md5(std::string("u1") + kDefaultUserSignKey), options)
                  .mResult,
              AuthSystem::RT_AuthFailed);
}

TEST_F(LocalVerifier, MissingKeyOptionSignsWithEmptyKey) {
    Json::Value none(Json::objectValue);
    // With no HM_AppKey the signed text is the user, the | and nothing more: "u1|".
    EXPECT_EQ(verify("AT_HM", "u1:" + md5("u1|"), none).mResult, AuthSystem::RT_Ok);
    // Options that are not an object read as absent, never throw.
    Json::Value notObject(Json::arrayValue);
    notObject.append(1);
    EXPECT_EQ(verify("AT_HM", "u1:" + md5("u1|"), notObject).mResult, AuthSystem::RT_Ok);
}

TEST_F(LocalVerifier, UncheckedChannelsSayTheyDoNotVerify) {
    AuthSystemHandlerFactory* factory = AuthSystemHandlerFactory::getInstance();
    for (const char* key : {"AT_GI", "AT_YYB", "AT_360", "AT_Mi", "AT_DvexIOS"}) {
        SCOPED_TRACE(key);
        // Registration is checked first, so the false expected next cannot merely mean an unknown
        // channel.
        EXPECT_TRUE(factory->isRegistered(key));
        EXPECT_FALSE(factory->verifiesCodes(key));
    }
    for (const char* key : {"AT_HM", "AT_Facebook", "AT_Zantu", "AT_Tencent", "AT_Internal"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(factory->isRegistered(key));
        EXPECT_TRUE(factory->verifiesCodes(key));
    }
}

TEST_F(LocalVerifier, SecretsNeverReachTheLog) {
    // This is the digest that would log victim in. The refused attempt below uses another one, so
    // finding this text in the output would mean the expected value had been printed.
    const std::string secretSign = md5(std::string("victim") + kDefaultUserSignKey);
    const std::string hmCode = "victim:" + md5("victim|wrong");
    const std::string session = b64("open1:secret-access-token");
    // Capture has to start before the first verifier runs, and the text is fetched before the
    // checks so that their own messages stay out of it.
    testing::internal::CaptureStdout();
    verify("AT_Facebook", "victim:" + std::string(32, 'a'));
    verify("AT_HM", hmCode);
    verify("AT_GI", "gi-secret-code");
    verify("AT_Tencent", session + ":" + md5(session + ":tkey"));
    verify("AT_DvexIOS", "dv:1:dv-secret-sign");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(secretSign), std::string::npos) << out;
    EXPECT_EQ(out.find(hmCode), std::string::npos) << out;
    EXPECT_EQ(out.find("gi-secret-code"), std::string::npos) << out;
    EXPECT_EQ(out.find("secret-access-token"), std::string::npos) << out;
    EXPECT_EQ(out.find("dv-secret-sign"), std::string::npos) << out;
    // The search for a known error line shows that the capture worked; on empty output the absence
    // checks above would pass without proving anything.
    EXPECT_NE(out.find("Auth verfiy error"), std::string::npos) << out;
}

}  // namespace
