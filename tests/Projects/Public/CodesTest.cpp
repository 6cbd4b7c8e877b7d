#include <gtest/gtest.h>

#include <string>

#include "Projects/Public/AuthTypes.h"
#include "Projects/Public/Error.h"
#include "Projects/Public/PayTypes.h"

namespace {

TEST(AuthTypes, NamesRoundTripExceptYWWY) {
    for (Engine::Int32 v = 1; v < kAuthTypeCount; ++v) {
        SCOPED_TRACE(v);
        const AuthType type = static_cast<AuthType>(v);
        const char* name = convertAuthTypeToName(type);
        if (type == AT_YWWY) {
            EXPECT_STREQ(name, "YWWY");
            EXPECT_EQ(convertAuthTypeFromName(name), AT_Unknown);
        } else {
            EXPECT_EQ(std::string(name).compare(0, 3, "AT_"), 0);
            EXPECT_EQ(convertAuthTypeFromName(name), type);
        }
    }
}

TEST(AuthTypes, NamedValues) {
    struct Case {
        const char* name;
        AuthType expected;
    };
    const Case cases[] = {
        {"AT_Internal", AT_Internal},
        {"AT_YWWY", AT_YWWY},
        {"AT_UC", AT_UC},
        {"AT_KingNet", AT_KingNet},
        {"AT_Facebook", AT_Facebook},
        // refused
        {"YWWY", AT_Unknown},
        {"AT_Unknown", AT_Unknown},
        {"at_uc", AT_Unknown},
        {"AT_uc", AT_Unknown},
        {"AT_UC ", AT_Unknown},
        {"", AT_Unknown},
        {"AT_", AT_Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertAuthTypeFromName(c.name), c.expected);
    }
    EXPECT_EQ(AT_UC, 16);
    EXPECT_EQ(AT_KingNet, 80);
    EXPECT_STREQ(convertAuthTypeToName(AT_Unknown), "AT_Unknown");
    EXPECT_STREQ(convertAuthTypeToName(static_cast<AuthType>(81)), "AT_Unknown");
    EXPECT_STREQ(convertAuthTypeToName(static_cast<AuthType>(-5)), "AT_Unknown");
    EXPECT_STREQ(convertAuthTypeToName(AT_Facebook), "AT_Facebook");
}

TEST(PayTypes, NamesRoundTrip) {
    for (Engine::Int32 v = 1; v < kPayTypeCount; ++v) {
        SCOPED_TRACE(v);
        const PayType type = static_cast<PayType>(v);
        EXPECT_EQ(convertPayTypeFromName(convertPayTypeToName(type)), type);
    }
}

TEST(PayTypes, NamedValues) {
    struct Case {
        const char* name;
        PayType expected;
    };
    const Case cases[] = {
        {"PT_UCAndroid", PT_UC},
        {"PT_AppStore", PT_AppStore},
        {"PT_YY", PT_YY},
        {"PT_GooglePlay", PT_GooglePlay},
        {"PT_KingNet", PT_KingNet},
        // refused
        {"PT_UC", PT_Unknown},
        {"PT_Unknown", PT_Unknown},
        {"pt_appstore", PT_Unknown},
        {"AT_UC", PT_Unknown},
        {"PT_Facebook", PT_Unknown},
        {"", PT_Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertPayTypeFromName(c.name), c.expected);
    }
    EXPECT_EQ(PT_UC, 18);
    EXPECT_EQ(PT_YY, 52);
    EXPECT_EQ(PT_KingNet, 82);
    EXPECT_STREQ(convertPayTypeToName(PT_UC), "PT_UCAndroid");
    EXPECT_STREQ(convertPayTypeToName(PT_Unknown), "PT_Unknown");
    EXPECT_STREQ(convertPayTypeToName(static_cast<PayType>(83)), "PT_Unknown");
    EXPECT_STREQ(convertPayTypeToName(static_cast<PayType>(-1)), "PT_Unknown");
}

TEST(Error, Descriptions) {
    struct Case {
        Engine::Int32 value;
        const char* name;
    };
    const Case cases[] = {
        {-1, "Err_Unknown"},        {0, "Err_Failed"},         {1, "Err_Ok"},
        {2, "Err_LevelLimitation"}, {6, "Err_NotEnouthSpace"}, {8, "Err_NotEnoughGoldMoney"},
        {12, "Err_NotExist"},       {20, "Err_ColdDown"},      {22, "Err_PermissionLimitation"},
        {23, "Err_NotEnoughRes"},   {24, "Err_Unknown"},       {-2, "Err_Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(getErrorDescription(static_cast<Error>(c.value)), c.name);
    }
}

}  // namespace
