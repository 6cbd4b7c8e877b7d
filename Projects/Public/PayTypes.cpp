/*
 * Maps payment channels to their names and back through one table, so both directions agree. Entry
 * i belongs to the channel whose value is PT_Internal + i, and both functions rely on that offset.
 * Input outside the table is not an error: a name without a match gives PT_Unknown, and a value
 * out of range gives the text "PT_Unknown".
 */
#include "Projects/Public/PayTypes.h"

#include <cstring>

namespace {

const char kUnknownName[] = "PT_Unknown";

// Names of the channels 1 .. kPayTypeCount - 1, in value order.
const char* const kPayTypeNames[] = {
    "PT_Internal",    "PT_YWWY",      "PT_AppStore",  "PT_TB",      "PT_91",
    "PT_PP",          "PT_KY",        "PT_iTools",    "PT_HM",      "PT_i4",
    "PT_LJ",          "PT_XY",        "PT_GI",        "PT_Proxy",   "PT_GooglePlay",
    "PT_YYB",         "PT_Zantu",     "PT_UCAndroid", "PT_DangLe",  "PT_360",
    "PT_BaiDu",       "PT_Tencent",   "PT_Mi",        "PT_HuaWei",  "PT_Oppo",
    "PT_Vivo",        "PT_Gionee",    "PT_WanDouJia", "PT_YouKu",   "PT_AnZhi",
    "PT_MuZhiWan",    "PT_Lenovo",    "PT_EWan",      "PT_KuaiFa",  "PT_DvexIOS",
    "PT_DvexAndroid", "PT_AppChina",  "PT_CoolPad",   "PT_SY37",    "PT_MZ",
    "PT_BaoFeng",     "PT_PPS",       "PT_SoGou",     "PT_PPTV",    "PT_4399",
    "PT_OuWan",       "PT_XX",        "PT_PiPa",      "PT_KuGou",   "PT_NetEase",
    "PT_GFan",        "PT_YY",        "PT_XunLei",    "PT_Sina",    "PT_JinRiTouTiao",
    "PT_KaoPu",       "PT_MiGu",      "PT_LeWan",     "PT_AnFeng",  "PT_ZhangYue",
    "PT_ChongChong",  "PT_RuiGao",    "PT_SoHu",      "PT_AiPai",   "PT_TT",
    "PT_Mian",        "PT_DianXin",   "PT_LinYou",    "PT_HaiMa",   "PT_MM",
    "PT_LeShi",       "PT_7K",        "PT_RenRen",    "PT_Wo",      "PT_KuWo",
    "PT_MuMaYi",      "PT_GioneeTwo", "PT_YeShen",    "PT_TTYuYin", "PT_49You",
    "PT_WYH",         "PT_KingNet",
};
// Catches a missing or surplus name when the enum grows, but not two names in swapped places; the
// order has to be kept by hand.
static_assert(sizeof(kPayTypeNames) / sizeof(kPayTypeNames[0]) == kPayTypeCount - 1,
              "one name per channel");

}  // namespace

PayType convertPayTypeFromName(const char* name) {
    if (name == nullptr) return PT_Unknown;
    for (Engine::Int32 value = PT_Internal; value < kPayTypeCount; ++value) {
        // The match is exact and case-sensitive. "PT_AppStore" is found at index 2 and yields
        // PT_Internal + 2.
        if (std::strcmp(name, kPayTypeNames[value - PT_Internal]) == 0) {
            return static_cast<PayType>(value);
        }
    }
    return PT_Unknown;
}

const char* convertPayTypeToName(PayType type) {
    const Engine::Int32 value = static_cast<Engine::Int32>(type);
    // An enum variable can hold a number that names no channel, so both ends are checked before
    // indexing.
    if (value < PT_Internal || value >= kPayTypeCount) return kUnknownName;
    return kPayTypeNames[value - PT_Internal];
}
