/*
 * Converts between channel values and their names through one table whose order carries the
 * mapping. Both directions use the offset value - AT_Internal, so a channel added to the enum
 * needs its name at the matching position here.
 */
#include "Projects/Public/AuthTypes.h"

#include <cstring>

namespace {

const char kUnknownName[] = "AT_Unknown";
// The one channel whose printed name lacks the prefix.
const char kYWWYName[] = "YWWY";

// Names of the channels 1 .. kAuthTypeCount - 1, in value order.
const char* const kAuthTypeNames[] = {
    "AT_Internal", "AT_YWWY",    "AT_TB",        "AT_91",       "AT_PP",           "AT_KY",
    "AT_iTools",   "AT_HM",      "AT_i4",        "AT_LJ",       "AT_XY",           "AT_GI",
    "AT_Facebook", "AT_YYB",     "AT_Zantu",     "AT_UC",       "AT_YY",           "AT_360",
    "AT_DangLe",   "AT_BaiDu",   "AT_Tencent",   "AT_Mi",       "AT_HuaWei",       "AT_Oppo",
    "AT_Vivo",     "AT_Gionee",  "AT_WanDouJia", "AT_YouKu",    "AT_AnZhi",        "AT_MuZhiWan",
    "AT_Lenovo",   "AT_EWan",    "AT_KuaiFa",    "AT_DvexIOS",  "AT_DvexAndroid",  "AT_AppChina",
    "AT_CoolPad",  "AT_SY37",    "AT_MZ",        "AT_BaoFeng",  "AT_PPS",          "AT_SoGou",
    "AT_PPTV",     "AT_4399",    "AT_OuWan",     "AT_XX",       "AT_PiPa",         "AT_KuGou",
    "AT_NetEase",  "AT_GFan",    "AT_XunLei",    "AT_Sina",     "AT_JinRiTouTiao", "AT_KaoPu",
    "AT_MiGu",     "AT_LeWan",   "AT_AnFeng",    "AT_ZhangYue", "AT_ChongChong",   "AT_RuiGao",
    "AT_SoHu",     "AT_AiPai",   "AT_TT",        "AT_Mian",     "AT_DianXin",      "AT_LinYou",
    "AT_HaiMa",    "AT_MM",      "AT_LeShi",     "AT_7K",       "AT_RenRen",       "AT_Wo",
    "AT_KuWo",     "AT_MuMaYi",  "AT_GioneeTwo", "AT_YeShen",   "AT_TTYuYin",      "AT_49You",
    "AT_WYH",      "AT_KingNet",
};
// This catches a missing or surplus name, but not two names in the wrong order.
static_assert(sizeof(kAuthTypeNames) / sizeof(kAuthTypeNames[0]) == kAuthTypeCount - 1,
              "one name per channel");

}  // namespace

// The match is exact and case-sensitive, and a null or unlisted name gives AT_Unknown. "AT_YWWY"
// is found, whereas the printed form "YWWY" is not, so that channel's name does not survive a
// round trip.
AuthType convertAuthTypeFromName(const char* name) {
    if (name == nullptr) return AT_Unknown;
    for (Engine::Int32 value = AT_Internal; value < kAuthTypeCount; ++value) {
        if (std::strcmp(name, kAuthTypeNames[value - AT_Internal]) == 0) {
            return static_cast<AuthType>(value);
        }
    }
    return AT_Unknown;
}

const char* convertAuthTypeToName(AuthType type) {
    const Engine::Int32 value = static_cast<Engine::Int32>(type);
    // The range test protects the table access, since an AuthType cast from a raw number may hold
    // a value without a name. The returned pointers refer to static text, so the caller must not
    // free them.
    if (value < AT_Internal || value >= kAuthTypeCount) return kUnknownName;
    if (type == AT_YWWY) return kYWWYName;
    // AT_Internal has offset 0 and yields the first entry.
    return kAuthTypeNames[value - AT_Internal];
}
