/*
 * Turns game events into log entries along two separate paths. dbLog shows an entry to the
 * observer, if one is set, and passes it to WorldOutbox; Tlog builds text records whose fields are
 * separated by semicolons. Tlog drops types without a record, cleans the texts, then picks a
 * layout by type, with a path of its own for types 3 to 5, which carry a JSON device description.
 * Its records go out through writeRecord, which needs the category pointers that TLogInit fills
 * and TLogDestroy clears; outside that span they are silently dropped.
 */
#include "Projects/Worldhost/Persistence/LogTypes.h"

#include <json/json.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "Engine/StringUtils.h"
#include "Engine/Timer.h"
#include "Projects/Worldhost/Persistence/TlogContext.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace {

// The values index both kCategoryNames and pstCategories, so a new category goes before TC_Count
// and needs its name at the same position in the list below.
enum TlogCategoryIndex {
    TC_Common = 0,
    TC_PlayerRegister,
    TC_PlayerLogin,
    TC_MoneyFlow,
    TC_GuildUser,
    TC_Count
};

// TLogInit looks up entry i and stores the result in pstCategories[i]. A list shorter than
// TC_Count would still compile and leave a null name at its end.
constexpr const char* kCategoryNames[TC_Count] = {"Common", "PlayerRegister", "PlayerLogin",
                                                  "MoneyFlow", "GuildUser"};

// Module state: the kit and its five categories.
std::unique_ptr<TlogContext> pstLogCtx;
// The pointers come from pstLogCtx and are dropped together with it. Null means "write nothing" to
// writeRecord: before TLogInit, after TLogDestroy, or for a category that was not found.
TlogContext::Category* pstCategories[TC_Count] = {};

// Empty by default. dbLog tests it first because calling an empty std::function throws.
std::function<void(const DbLogRecord&)> gDbLogObserver;

// Both values go to canWrite as well as to logv, so the check and the write concern the same
// event.
constexpr Engine::Int32 kTlogEventID = 0;
constexpr Engine::Int32 kTlogEventClass = 0;

// Texts that come from players, clients or scripts: a ";" or a control character would
// shift or forge the fields of a record, so each becomes a space.
void appendField(std::string& out, std::string_view text) {
    // Cleaning starts where the new text begins, so separators already in the record survive:
    // "1.0;" followed by "a;b" becomes "1.0;a b".
    const size_t from = out.size();
    out += text;
    for (size_t i = from; i < out.size(); ++i) {
        // Where plain char is signed, bytes from 0x80 up are negative and would pass as smaller
        // than 0x20; every non-ASCII character would then turn into spaces.
        const unsigned char u = static_cast<unsigned char>(out[i]);
        if (out[i] == ';' || u < 0x20 || u == 0x7f) out[i] = ' ';
    }
}
// Null gives an empty text, so the field stays in its place and the later ones do not shift.
std::string field(const char* text) {
    std::string value;
    appendField(value, text != nullptr ? text : "");
    return value;
}

// Differences and sums of the records wrap like 32-bit integers.
Engine::Int32 sub32(Engine::Int32 a, Engine::Int32 b) {
    // The subtraction is done unsigned because signed overflow is undefined: -2147483648 minus 1
    // gives 2147483647.
    return static_cast<Engine::Int32>(static_cast<Engine::UInt32>(a) -
                                      static_cast<Engine::UInt32>(b));
}
Engine::Int32 add32(Engine::Int32 a, Engine::Int32 b) {
    // Wraps the other way: 2147483647 plus 1 gives -2147483648.
    return static_cast<Engine::Int32>(static_cast<Engine::UInt32>(a) +
                                      static_cast<Engine::UInt32>(b));
}

// Writes one record when its category takes priority 600.
void writeRecord(TlogCategoryIndex index, int line, const char* format, ...) {
    // The values arrive untyped, so they must match the format in number, order and kind: a const
    // char* for each %s, never a std::string, and a 32-bit integer for each %d. An argument too
    // few makes logv read what was not passed.
    TlogContext::Category* category = pstCategories[index];
    if (category == nullptr ||
        !TlogContext::canWrite(category, kTlogPriority, kTlogEventID, kTlogEventClass))
        return;
    va_list args;
    va_start(args, format);
    // The line is the caller's __LINE__, so the kit is told which branch of Tlog wrote the record,
    // not this shared function.
    TlogContext::logv(category, kTlogPriority, kTlogEventID, kTlogEventClass, "LogTypes", line,
                      "Tlog", format, args);
    va_end(args);
}

// The counterpart of the cases in Tlog: between 3 and 72 a type is either refused here or handled
// there. A type that gains a record needs its case in Tlog and must also leave this list, or the
// case is never reached.
bool hasNoRecord(Engine::Int32 type) {
    if (type < 3 || type > 72) return true;
    switch (type) {
        case 6:
        case 8:
        case 9:
        case 10:
        case 21:
        case 25:
        case 29:
        case 30:
        case 32:
        case 34:
        case 35:
        case 38:
        case 41:
        case 42:
        case 49:
        case 52:
        case 63:
            return true;
        default:
            // The run from 54 to 61 is refused as a range: 53 and 62 have records, 54 and 61 have
            // none.
            return type >= 54 && type <= 61;
    }
}

// The device text of a registration (3), login (4) or logout (5) from the client's device
// description. Throws when a member has the wrong kind.
std::string deviceText(Engine::Int32 type, const Json::Value& device,
                       const std::string& extraString) {
    // The device must be an object, which buildDevice checks first. A missing member reads as an
    // empty text here and as 0 for the numbers below.
    std::string version = device["ClientVersion"].asString();
    // The version is the first field; both a missing and an empty member end up as this word.
    if (version.empty()) version = "unknow";
    const std::string software = device["SystemSoftware"].asString();
    const std::string hardware = device["SystemHardware"].asString();
    const std::string deviceId = device["DeviceId"].asString();
    // The numbers are read for all three types, even where one is not written. A Platform of the
    // wrong kind therefore also stops a registration, whose text has no platform.
    const Engine::Int32 platform = device["Platform"].asInt();
    const Engine::Int32 channel = device["RegisterChannel"].asInt();
    const Engine::Int32 memory = device["Memory"].asInt();
    std::string text;
    // The 64 spare bytes cover the separators, the fixed zeros and the numbers. Type 3 needs the
    // most, 42 with two numbers of eleven characters each.
    text.reserve(version.size() + software.size() + hardware.size() + deviceId.size() +
                 extraString.size() + 64);
    appendField(text, version);
    // Only a logout carries the platform, as its second field. With platform 1, channel 7 and
    // memory 512 its whole text reads "1.0;1;sw;hw;7;512;id".
    if (type != 3 && type != 4) {
        text += ';';
        Engine::StringUtils::appendInt(text, platform);
    }
    text += ';';
    appendField(text, software);
    text += ';';
    appendField(text, hardware);
    if (type == 3) {
        // The zeros hold places in the layout. With channel 7 and memory 512 a registration reads
        // "1.0;sw;hw;0;0;0;0;0;7;0;512;id;0".
        text += ";0;0;0;0;0;";
        Engine::StringUtils::appendInt(text, channel);
        text += ";0;";
    } else if (type == 4) {
        // A login has six zeros and leaves the channel out: "1.0;sw;hw;0;0;0;0;0;0;512;id;extra".
        text += ";0;0;0;0;0;0;";
    } else {
        text += ';';
        Engine::StringUtils::appendInt(text, channel);
        text += ';';
    }
    Engine::StringUtils::appendInt(text, memory);
    text += ';';
    appendField(text, deviceId);
    if (type == 3) {
        text += ";0";
    } else if (type == 4) {
        text += ';';
        // Cleaned like the client's own texts, so it stays one field however many semicolons it
        // holds.
        appendField(text, extraString);
    }
    return text;
}

// Types 3 to 5: the device description must be a JSON object; false when no record is due.
bool buildDevice(Engine::Int32 type, const char* description, const std::string& extraString,
                 std::string& device) {
    // Thrown rather than answered with false, so that Tlog prints its message. A text that does
    // not parse only returns false and passes without one.
    if (description == nullptr) throw std::invalid_argument("no device description");
    const Json::Value* root = parseDeviceDescription(description);
    // An array or a bare number can parse too, but has no named members for deviceText to look up.
    if (root == nullptr || root->isNull() || !root->isObject()) return false;
    // The caller's text is assigned only after deviceText has returned, so a throw leaves it as it
    // was.
    device = deviceText(type, *root, extraString);
    return true;
}

// The terminating zero is not a space, so loops that skip spaces stop at the end of the text.
bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A quoted text without escapes, from the quote at p; false at anything else.
bool readPlainText(const char*& p, const char*& begin, const char*& end) {
    // On success begin and end enclose the text without its quotes and p stands behind the closing
    // one. After a refusal p may have moved, which is harmless because the caller then gives up
    // the whole text.
    if (*p != '"') return false;
    begin = ++p;
    for (; *p != '"'; ++p) {
        // The zero check keeps an unclosed quote from running past the end. A backslash is refused
        // because nothing here decodes escapes.
        if (*p == '\\' || *p == '\0') return false;
    }
    end = p++;
    return true;
}

// What clients send: one object whose members are all texts without escapes, read without
// the general reader. Anything else (numbers, escapes, nesting, comments, text after the
// object) answers false and leaves the text to it; what is read here is what it reads.
bool readPlainObject(const char* p, Json::Value& root) {
    // The lambda holds p by reference, so each call moves the parser's own position.
    const auto skipSpaces = [&p] {
        while (isJsonSpace(*p)) ++p;
    };
    skipSpaces();
    if (*p++ != '{') return false;
    skipSpaces();
    // Filled apart from root, so a refusal halfway through leaves the caller's value unchanged.
    Json::Value object(Json::objectValue);
    // The empty object needs its own branch, since the loop expects a name at every turn. For the
    // same reason a comma directly before the closing brace is refused.
    if (*p == '}') {
        ++p;
    } else {
        for (;;) {
            const char* name = nullptr;
            const char* nameEnd = nullptr;
            if (!readPlainText(p, name, nameEnd)) return false;
            skipSpaces();
            if (*p++ != ':') return false;
            skipSpaces();
            const char* value = nullptr;
            const char* valueEnd = nullptr;
            if (!readPlainText(p, value, valueEnd)) return false;
            // A repeated name keeps its last value, as the general reader does.
            object[std::string(name, nameEnd)] = Json::Value(value, valueEnd);
            skipSpaces();
            if (*p == '}') {
                ++p;
                break;
            }
            if (*p++ != ',') return false;
            skipSpaces();
        }
    }
    skipSpaces();
    // Anything but spaces behind the object sends the text to the general reader, which decides
    // about it.
    if (*p != '\0') return false;
    root = std::move(object);
    return true;
}

}  // namespace

// Keeps one text and its result per thread. The pointer returned aims at that kept value, so a
// call with another text changes what an earlier caller still sees through it.
const Json::Value* parseDeviceDescription(const char* text) {
    // Starts as the empty text, which does not parse.
    struct LastRead {
        std::string mText;
        bool mParsed = false;
        Json::Value mRoot;
    };
    thread_local LastRead last;
    if (text == nullptr) return nullptr;
    // Compared by content, so the same text at another address is also found. A failed read is
    // remembered too and answers null without a second attempt.
    if (last.mText != text) {
        last.mParsed = readPlainObject(text, last.mRoot);
        if (!last.mParsed) {
            Json::Reader reader;
            Json::Value root;
            last.mParsed = reader.parse(text, root, false);
            // Moved in even when the parse failed; mParsed then keeps the partial value from being
            // handed out.
            last.mRoot = std::move(root);
        }
        last.mText = text;
    }
    return last.mParsed ? &last.mRoot : nullptr;
}

void setDbLogObserver(std::function<void(const DbLogRecord&)> observer) {
    gDbLogObserver = std::move(observer);
}

void dbLog(const char* account, const char* name, Engine::Int32 level, Engine::Int32 vipLevel,
           Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1, Engine::Int32 param2,
           Engine::Int32 param3, const char* paramDescription, std::string extraString) {
    // Runs before the outbox is looked up, so the observer sees entries even when no WorldOutbox
    // exists. Null texts become empty in the record, since a std::string cannot be built from
    // null, while logToDB gets the pointers as they came.
    if (gDbLogObserver) {
        DbLogRecord record;
        record.mAccount = account != nullptr ? account : "";
        record.mName = name != nullptr ? name : "";
        record.mLevel = level;
        record.mVipLevel = vipLevel;
        record.mType = type;
        record.mParams[0] = param0;
        record.mParams[1] = param1;
        record.mParams[2] = param2;
        record.mParams[3] = param3;
        record.mDescription = paramDescription != nullptr ? paramDescription : "";
        record.mExtra = extraString;
        gDbLogObserver(record);
    }
    WorldOutbox* app = WorldOutbox::getInstance();
    // Without an outbox the entry is dropped and the caller is not told.
    if (app == nullptr) return;
    app->logToDB(account, name, level, vipLevel, type, param0, param1, param2, param3,
                 paramDescription, extraString);
}

void Tlog(Engine::Int32 serverID, const char* account, const char* name, Engine::Int32 level,
          Engine::Int32 vipLevel, Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
          Engine::Int32 param2, Engine::Int32 param3, const char* paramDescription,
          std::string extraString) {
    // Taken once per call, so the two records of type 7 share one time.
    const char* when = Engine::localTimeText(std::time(nullptr));

    if (hasNoRecord(type)) return;

    // a and desc below point into these two strings, which must therefore live until the last
    // writeRecord call has returned.
    const std::string acc = field(account);
    const char* a = acc.c_str();
    const std::string descText = field(paramDescription);
    const char* desc = descText.c_str();
    const Engine::Int32 sid = serverID;
    const Engine::Int32 lv = level;
    const Engine::Int32 vip = vipLevel;

    if (type >= 3 && type <= 5) {
        std::string device;
        try {
            // Takes the raw description, not the cleaned one: replacing characters would change
            // the JSON before it is read, and deviceText cleans each member by itself.
            if (!buildDevice(type, paramDescription, extraString, device)) return;
        } catch (const std::exception&) {
            std::printf("logs config is error\n");
            return;
        }
        const char* d = device.c_str();
        if (type == 3) {
            // The device text brings its own semicolons, so this last %s fills many fields.
            // Passing it through field() would melt them into one.
            writeRecord(TC_PlayerRegister, __LINE__, "%s;%s;%d;%s;%s", "PlayerRegister", when, sid,
                        a, d);
        } else if (type == 4) {
            writeRecord(TC_PlayerLogin, __LINE__, "%s;%s;%d;0;%s;%d;%d;%s", "PlayerLogin", when,
                        sid, a, lv, vip, d);
        } else {
            // A logout goes to the common category, unlike the other two, and puts param0 before
            // the levels.
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d;%s", "PlayerLogout", when, sid,
                        a, param0, lv, vip, d);
        }
        return;
    }

    // Fourteen fields for thirteen values: the fourth field is a fixed 0 inside the format and
    // takes no argument.
    constexpr const char* kMoney = "%s;%s;%d;0;%s;%d;%s;%d;%d;%d;%d;%d;%d;%d";
    constexpr const char* kFlow = "%s;%s;%d;%s;%d;%d;%d;%s;%d;%d;%d";
    // The number in these names counts the integers after level and VIP level; in the guild
    // formats it counts those after the description.
    constexpr const char* kFourParams = "%s;%s;%d;%s;%d;%d;%d;%d;%d;%d";
    constexpr const char* kThreeParams = "%s;%s;%d;%s;%d;%d;%d;%d;%d";
    constexpr const char* kTwoParams = "%s;%s;%d;%s;%d;%d;%d;%d";
    constexpr const char* kGuildFour = "%s;%s;%d;%s;%d;%d;%s;%d;%d;%d;%d";
    constexpr const char* kGuildFive = "%s;%s;%d;%s;%d;%d;%s;%d;%d;%d;%d;%d";
    constexpr const char* kGuildSix = "%s;%s;%d;%s;%d;%d;%s;%d;%d;%d;%d;%d;%d";

    // The records share their beginning: event name, time, server and, after a fixed 0 in
    // MoneyFlow, the account. Most then write level before VIP level, so the exceptions below must
    // keep their own order.
    switch (type) {
        case 7:
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d;%d;%d;%d;%d", "ExpFlow", when,
                        sid, a, vip, 0, param0, param1, param2, 31, 1);
            // The second record of the same event gives a level step that ends at the current
            // level: level 10 is written as 9, then 10.
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d;%d;%d;%d;%d", "PlayerExpFlow",
                        when, sid, a, vip, param1, sub32(lv, 1), lv, 0, 31, 0);
            break;
        case 11:
        case 12:
        case 13:
            // With param1 30 and param3 100 the last field is 70. Type 11 writes 0 before it,
            // types 12 and 13 write 1.
            writeRecord(TC_MoneyFlow, __LINE__, kMoney, "MoneyFlow", when, sid, a, vip, desc, lv,
                        param3, param1, param0, 0, type == 11 ? 0 : 1, sub32(param3, param1));
            break;
        case 17:
        case 18:
            // Adds where types 11 to 13 subtract, so 30 and 100 end in 130, and has 1 instead of 0
            // in the field before the type flag.
            writeRecord(TC_MoneyFlow, __LINE__, kMoney, "MoneyFlow", when, sid, a, vip, desc, lv,
                        param3, param1, param0, 1, type == 17 ? 0 : 1, add32(param1, param3));
            break;
        case 14:
        case 19:
        case 23:
            // The type itself is not written, so the three types give records of the same form;
            // the last field is a fixed 0.
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d;%s;%d;%d;%d;%d", "ItemFlow",
                        when, sid, a, lv, vip, param0, desc, param1, param2, param3, 0);
            break;
        case 15:
        case 20:
            // The last field tells the two types apart, 0 for 15 and 1 for 20; param2 is not
            // written.
            writeRecord(TC_Common, __LINE__, kFlow, "VitalityFlow", when, sid, a, lv, vip, param0,
                        desc, param1, param3, type == 15 ? 0 : 1);
            break;
        case 16:
            // Shares its event name with the first record of type 7 but has ten fields where that
            // one has eleven, in another order.
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d;%s;%d;%d", "ExpFlow", when, sid,
                        a, lv, vip, param0, desc, param1, param3);
            break;
        case 22:
            writeRecord(TC_Common, __LINE__, kThreeParams, "EquipAdvanced", when, sid, a, lv, vip,
                        param0, param1, param2);
            break;
        case 24:
            // Starts at param1; param0 is left out, unlike in the other records with this format.
            writeRecord(TC_Common, __LINE__, kTwoParams, "EquipBreak", when, sid, a, lv, vip,
                        param1, param2);
            break;
        case 26:
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d", "QuestFinish", when, sid, a,
                        lv, vip, param0);
            break;
        case 27:
        case 28:
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%d;%d;%d;%d;%d", "RoundFlow", when,
                        sid, a, lv, vip, param0, param1, param2, param3, type == 27 ? 0 : 1);
            break;
        case 31:
        case 33:
            writeRecord(TC_Common, __LINE__, kFlow, "SparFlow", when, sid, a, lv, vip, param0, desc,
                        param1, param3, type == 31 ? 0 : 1);
            break;
        case 36:
            writeRecord(TC_Common, __LINE__, kTwoParams, "TalentInvoke", when, sid, a, lv, vip,
                        param0, param1);
            break;
        case 37:
        case 39:
        case 40: {
            const char* event =
                type == 37 ? "TalentUpgrade" : (type == 39 ? "AttackArena" : "LotteryRecord");
            // Three types with one layout; only the event name differs.
            writeRecord(TC_Common, __LINE__, kFourParams, event, when, sid, a, lv, vip, param0,
                        param1, param2, param3);
            break;
        }
        case 43:
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%s", "CreateGuild", when, sid, a,
                        lv, vip, desc);
            break;
        case 44:
        case 46:
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%s;%d",
                        type == 44 ? "DissolveGuild" : "DelMemberGuild", when, sid, a, lv, vip,
                        desc, param1);
            break;
        case 45:
            // The level appears twice, in its usual place and again after the description.
            writeRecord(TC_Common, __LINE__, "%s;%s;%d;%s;%d;%d;%s;%d;%d;%d", "JoinGuild", when,
                        sid, a, lv, vip, desc, lv, param1, param2);
            break;
        case 47:
        case 48:
            writeRecord(TC_Common, __LINE__, kTwoParams, "FriendFlow", when, sid, a, lv, vip,
                        param0, param1);
            break;
        case 50:
        case 51:
            writeRecord(TC_Common, __LINE__, kThreeParams,
                        type == 50 ? "StoneEnchase" : "StoneRemove", when, sid, a, lv, vip, param0,
                        param1, param2);
            break;
        case 53:
            // param2 is written with its predecessor in front: 5 gives 4, then 5.
            writeRecord(TC_Common, __LINE__, kFourParams, "MeridianUpgrade", when, sid, a, lv, vip,
                        param0, param1, sub32(param2, 1), param2);
            break;
        case 62: {
            // Only this type writes the name, so it is cleaned here. The braces limit the string
            // to this case; without them the later cases would jump over its construction, which
            // does not compile.
            const std::string who = field(name);
            writeRecord(TC_GuildUser, __LINE__, "%s;%s;%d;%s;%d;%d;%s;%s;%d;%d;%d", "GuildUser",
                        when, sid, a, lv, vip, who.c_str(), desc, param0, param1, param2);
            break;
        }
        case 64:
            // With param1 100 and param2 130 the fields are 100 and 30: the difference stands in
            // for param2.
            writeRecord(TC_GuildUser, __LINE__, kGuildFour, "Guild_Build", when, sid, a, lv, vip,
                        desc, param0, param1, sub32(param2, param1), param3);
            break;
        case 65:
            // Here the difference stands between its two values: param0 100 and param1 130 give
            // 100, 30, 130.
            writeRecord(TC_GuildUser, __LINE__, kGuildFour, "Guild_fo", when, sid, a, lv, vip, desc,
                        param0, sub32(param1, param0), param1, param2);
            break;
        case 66:
            writeRecord(TC_GuildUser, __LINE__, "%s;%s;%d;%s;%d;%d;%s;%d;%d", "Guild_open", when,
                        sid, a, lv, vip, desc, param0, param1);
            break;
        case 67:
            writeRecord(TC_GuildUser, __LINE__, kGuildFive, "Battle_Mizang", when, sid, a, lv, vip,
                        desc, param0, param1, param2, sub32(param3, param2), param3);
            break;
        case 68:
            // Thirteen fields for twelve values: the last field is written 0.
            writeRecord(TC_GuildUser, __LINE__, kGuildSix, "Guild_Arena", when, sid, a, lv, vip,
                        desc, param0, param1, sub32(param2, param1), param2, param3, 0);
            break;
        case 69:
            // A sum instead of a difference: param2 20 and param3 100 give 20, 120, 100.
            writeRecord(TC_GuildUser, __LINE__, kGuildFive, "Guild_Auction", when, sid, a, lv, vip,
                        desc, param0, param1, param2, add32(param2, param3), param3);
            break;
        case 70:
            // Integer division drops the remainder: a param3 of 57 is written as 5, then 57.
            writeRecord(TC_GuildUser, __LINE__, kGuildFive, "Battle_Guild", when, sid, a, lv, vip,
                        desc, param0, param1, param2, param3 / 10, param3);
            break;
        case 71:
        case 72:
            // param2 comes before param1, so that param1, the difference and param3 stand
            // together: 100 and 130 give 100, 30, 130.
            writeRecord(TC_GuildUser, __LINE__, kGuildSix, "Guild_Science", when, sid, a, lv, vip,
                        desc, param0, type == 71 ? 1 : 2, param2, param1, sub32(param3, param1),
                        param3);
            break;
        default:
            break;
    }
}

bool TLogInit() {
    pstLogCtx = TlogContext::initFromFile(kTlogConfigPath);
    bool ok = pstLogCtx != nullptr;
    // Does not stop at the first missing category: the others are still filled in and take
    // records, even though the result is false.
    for (int i = 0; i < TC_Count; ++i) {
        pstCategories[i] = pstLogCtx ? pstLogCtx->getCategory(kCategoryNames[i]) : nullptr;
        ok = ok && pstCategories[i] != nullptr;
    }
    return ok;
}

bool TLogDestroy() {
    // Cleared before the context goes, so no pointer into it is left behind and a later Tlog call
    // writes nothing.
    for (TlogContext::Category*& category : pstCategories) category = nullptr;
    pstLogCtx.reset();
    return true;
}
