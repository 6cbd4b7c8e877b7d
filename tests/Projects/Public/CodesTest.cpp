/*
 * Checks the conversions between numeric codes and their names for login types, payment types and
 * errors. Spot checks cover refused spellings and out-of-range numbers, and a last test walks the
 * full tables. That test needs its own ordered lists because a round trip passes even when two
 * enumerators have swapped values. The name lists are plain strings split by a small helper, and a
 * name's position in its list gives the number it must have.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Projects/Public/AuthTypes.h"
#include "Projects/Public/Error.h"
#include "Projects/Public/PayTypes.h"

namespace {

// The YWWY type is the one whose printed name does not read back: it prints as "YWWY", without the
// prefix, while the parser accepts only "AT_YWWY" for it. Code that stores a printed name and
// parses it later gets AT_Unknown for this type.
TEST(AuthTypes, NamesRoundTripExceptYWWY) {
    // Starts at 1 because 0 is AT_Unknown, which is also the parser's answer for a refused name,
    // so a round trip of it would prove nothing.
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
    // Matching is exact: case, the prefix and a trailing space all count. "AT_Unknown" is listed
    // among the refused names, so a caller cannot tell that text from a misspelt one.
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
    // 81 is the first number past AT_KingNet (80). Together with the negative value it shows that
    // a number outside the range gets the fallback name on both sides.
    EXPECT_STREQ(convertAuthTypeToName(static_cast<AuthType>(81)), "AT_Unknown");
    EXPECT_STREQ(convertAuthTypeToName(static_cast<AuthType>(-5)), "AT_Unknown");
    EXPECT_STREQ(convertAuthTypeToName(AT_Facebook), "AT_Facebook");
}

TEST(PayTypes, NamesRoundTrip) {
    // Unlike the login types, the payment types have no exception here: each one from 1 up reads
    // back from its own printed name.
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
    // The enumerator PT_UC goes by the text "PT_UCAndroid" in both directions, and "PT_UC" itself
    // is refused. "AT_UC" is refused too, so the two families of names do not mix.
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
    // The same channel can have different numbers in the two enums: UC is 18 here but 16 as a
    // login type, and KingNet is 82 against 80. A number must not be carried from one enum to the
    // other by a cast.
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
    // Error numbers start at -1, not 0. The values 24 and -2 lie just outside the range at each
    // end, and both give the same text as -1. The spelling "Err_NotEnouthSpace" is part of what is
    // checked, so changing it changes the output.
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

// Every value with its name, in value order from the lowest: these numbers travel between the
// programs, the game clients and the payment service, so a swapped pair must not pass.
std::vector<std::string> namesInValueOrder(const char* list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    // Extraction skips runs of whitespace, so the names only need at least one space between them.
    for (std::string name; in >> name;) names.push_back(name);
    return names;
}

TEST(Codes, EveryValueHasItsName) {
    // Adjacent literals are joined without a separator. The space that ends each line keeps two
    // names from running together, which would shorten the list by one and shift the names after
    // it.
    const char* authNames =
        "AT_Unknown AT_Internal AT_YWWY AT_TB AT_91 AT_PP AT_KY AT_iTools AT_HM AT_i4 AT_LJ "
        "AT_XY AT_GI AT_Facebook AT_YYB AT_Zantu AT_UC AT_YY AT_360 AT_DangLe AT_BaiDu "
        "AT_Tencent AT_Mi AT_HuaWei AT_Oppo AT_Vivo AT_Gionee AT_WanDouJia AT_YouKu AT_AnZhi "
        "AT_MuZhiWan AT_Lenovo AT_EWan AT_KuaiFa AT_DvexIOS AT_DvexAndroid AT_AppChina "
        "AT_CoolPad AT_SY37 AT_MZ AT_BaoFeng AT_PPS AT_SoGou AT_PPTV AT_4399 AT_OuWan AT_XX "
        "AT_PiPa AT_KuGou AT_NetEase AT_GFan AT_XunLei AT_Sina AT_JinRiTouTiao AT_KaoPu AT_MiGu "
        "AT_LeWan AT_AnFeng AT_ZhangYue AT_ChongChong AT_RuiGao AT_SoHu AT_AiPai AT_TT AT_Mian "
        "AT_DianXin AT_LinYou AT_HaiMa AT_MM AT_LeShi AT_7K AT_RenRen AT_Wo AT_KuWo AT_MuMaYi "
        "AT_GioneeTwo AT_YeShen AT_TTYuYin AT_49You AT_WYH AT_KingNet";
    const std::vector<std::string> auth = namesInValueOrder(authNames);
    // This has to be an ASSERT: the loop below indexes the list up to kAuthTypeCount - 1, and a
    // shorter list would be read past its end. A new login type must therefore be added to the
    // list at its numeric position.
    ASSERT_EQ(auth.size(), static_cast<size_t>(kAuthTypeCount));
    for (Engine::Int32 v = 1; v < kAuthTypeCount; ++v) {
        SCOPED_TRACE(auth[v]);
        EXPECT_EQ(convertAuthTypeFromName(auth[v].c_str()), v);
        // Only the printing direction is skipped for this type. Its prefixed name in the list
        // still parses to the right number in the check above.
        if (v != AT_YWWY) {
            EXPECT_EQ(convertAuthTypeToName(static_cast<AuthType>(v)), auth[v]);
        }
    }

    const char* payNames =
        "PT_Unknown PT_Internal PT_YWWY PT_AppStore PT_TB PT_91 PT_PP PT_KY PT_iTools PT_HM "
        "PT_i4 PT_LJ PT_XY PT_GI PT_Proxy PT_GooglePlay PT_YYB PT_Zantu PT_UC PT_DangLe PT_360 "
        "PT_BaiDu PT_Tencent PT_Mi PT_HuaWei PT_Oppo PT_Vivo PT_Gionee PT_WanDouJia PT_YouKu "
        "PT_AnZhi PT_MuZhiWan PT_Lenovo PT_EWan PT_KuaiFa PT_DvexIOS PT_DvexAndroid PT_AppChina "
        "PT_CoolPad PT_SY37 PT_MZ PT_BaoFeng PT_PPS PT_SoGou PT_PPTV PT_4399 PT_OuWan PT_XX "
        "PT_PiPa PT_KuGou PT_NetEase PT_GFan PT_YY PT_XunLei PT_Sina PT_JinRiTouTiao PT_KaoPu "
        "PT_MiGu PT_LeWan PT_AnFeng PT_ZhangYue PT_ChongChong PT_RuiGao PT_SoHu PT_AiPai PT_TT "
        "PT_Mian PT_DianXin PT_LinYou PT_HaiMa PT_MM PT_LeShi PT_7K PT_RenRen PT_Wo PT_KuWo "
        "PT_MuMaYi PT_GioneeTwo PT_YeShen PT_TTYuYin PT_49You PT_WYH PT_KingNet";
    const std::vector<std::string> pay = namesInValueOrder(payNames);
    ASSERT_EQ(pay.size(), static_cast<size_t>(kPayTypeCount));
    for (Engine::Int32 v = 1; v < kPayTypeCount; ++v) {
        // The list keeps the enumerator's spelling, so the one payment type whose text differs is
        // replaced here before both directions are compared.
        const std::string name = v == PT_UC ? "PT_UCAndroid" : pay[v];
        SCOPED_TRACE(name);
        EXPECT_EQ(convertPayTypeFromName(name.c_str()), v);
        EXPECT_EQ(convertPayTypeToName(static_cast<PayType>(v)), name);
    }

    const char* errorNames =
        "Err_Unknown Err_Failed Err_Ok Err_LevelLimitation Err_VipLevelLimitation "
        "Err_JobLimitation Err_Max Err_NotEnouthSpace Err_NotEnoughMoney Err_NotEnoughGoldMoney "
        "Err_NotEnoughMaterial Err_NotEnoughCount Err_NotOwner Err_NotExist Err_Used "
        "Err_Repetition Err_Invalid Err_Double Err_NoFee Err_Cannot Err_NotOpen Err_ColdDown "
        "Err_HaveThis Err_PermissionLimitation Err_NotEnoughRes";
    const std::vector<std::string> errors = namesInValueOrder(errorNames);
    // The values -1 to 23 make 25 names. There is no count constant for errors in use here, so a
    // new code needs this number, the list and the loop's upper bound changed together.
    ASSERT_EQ(errors.size(), 25u);
    for (Engine::Int32 v = Err_Unknown; v <= Err_NotEnoughRes; ++v) {
        // The list index is one above the value because the errors begin at -1: Err_Unknown is
        // errors[0], Err_Ok (1) is errors[2] and Err_NotEnoughRes (23) is errors[24].
        EXPECT_EQ(getErrorDescription(static_cast<Error>(v)), errors[v + 1]);
    }
}

}  // namespace
