/*
 * Checks the game's record log and its payment reporter by running them on scratch folders and
 * reading back the files they leave. The record half goes from a generated tlog.xml through
 * TLogInit or a TlogContext to one log file for each category, whose lines are compared as whole
 * texts. TLogInit looks for its configuration in the working directory, so a test enters the
 * folder first and opens the log from there. The log is shared by the whole process, which is why
 * fixture tests close it before opening it again. The DataEye tests start a reporter on a folder,
 * send events and read the numbered queue files back as tab-separated fields.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Projects/Worldhost/Persistence/DataEye.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Persistence/TlogContext.h"
#include "support/ScratchDir.h"

namespace {

// The same names serve as category names in tlog.xml and as file names under logs/, which is how
// records() finds the file of a category. A name changed here has to match what TLogInit asks for,
// or the fixture cannot open the log.
const char* const kCategories[] = {"Common", "PlayerRegister", "PlayerLogin", "MoneyFlow",
                                   "GuildUser"};

// Builds a configuration with one element for each category, leaving out the one named by skip.
// The bounds text is pasted right after the file attribute and goes into each element, so it must
// bring its own leading space, as in " priorityLow=\"500\"".
std::string tlogXml(const char* skip = nullptr, const char* bounds = "") {
    std::string xml = "<?xml version=\"1.0\"?>\n<TLOGConf>\n";
    for (const char* name : kCategories) {
        if (skip != nullptr && std::string(name) == skip) continue;
        xml += std::string("  <Category name=\"") + name + "\" file=\"logs/" + name + ".log\"" +
               bounds + "/>\n";
    }
    return xml + "</TLOGConf>\n";
}

// Runs the body with the working directory in dir.
class InDir {
public:
    // A constructor cannot use ASSERT_TRUE, so the result of chdir is kept for the caller to check
    // through ok(). A failed getcwd leaves mOld empty, which tells the destructor that there is no
    // folder to return to.
    explicit InDir(const std::string& dir) {
        if (getcwd(mOld, sizeof(mOld)) == nullptr) mOld[0] = '\0';
        mOk = chdir(dir.c_str()) == 0;
    }
    // Declare an InDir after the ScratchDir it enters: locals are destroyed in reverse order, so
    // the old working directory is back before the scratch folder object goes.
    ~InDir() {
        if (mOld[0] != '\0' && chdir(mOld) != 0) {
        }
    }
    bool ok() const { return mOk; }

private:
    char mOld[4096];
    bool mOk;
};

// Turns a plain variadic call into the va_list that logv takes. The fixed "LogTypes" and 1 come
// back in the line head, so a record from function "Tlog" begins its text after "[LogTypes:1 Tlog]
// ".
void writeRecordFrom(TlogContext::Category* category, int priority, const char* function,
                     const char* format, ...) {
    va_list args;
    va_start(args, format);
    TlogContext::logv(category, priority, 0, 0, "LogTypes", 1, function, format, args);
    va_end(args);
}

// A missing file and a missing category must both make TLogInit fail. TLogDestroy has to return
// true even after a failed start, and calling it on each round keeps one case from leaving an open
// log to the next.
TEST(TLogInit, NeedsTheFileAndAllFiveCategories) {
    struct Case {
        const char* mName;
        bool mWriteFile;
        const char* mSkip;
        bool mOk;
    };
    const Case cases[] = {
        {"all five", true, nullptr, true},
        {"no file", false, nullptr, false},
        {"no GuildUser", true, "GuildUser", false},
        {"no Common", true, "Common", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ScratchDir dir;
        if (c.mWriteFile) dir.write("tlog.xml", tlogXml(c.mSkip));
        InDir in(dir.path());
        ASSERT_TRUE(in.ok());
        EXPECT_EQ(c.mOk, TLogInit());
        EXPECT_TRUE(TLogDestroy());
    }
}

TEST(TlogContext, WritesOneLinePerRecordToTheCategoryFile) {
    ScratchDir dir;
    const std::string xml = dir.write("tlog.xml", tlogXml());
    // The file attributes are relative paths such as logs/MoneyFlow.log, so the working directory
    // must be the scratch folder before the context is built, although the configuration itself is
    // given by path.
    InDir in(dir.path());
    std::unique_ptr<TlogContext> context = TlogContext::initFromFile(xml.c_str());
    ASSERT_NE(nullptr, context);
    TlogContext::Category* money = context->getCategory("MoneyFlow");
    ASSERT_NE(nullptr, money);
    EXPECT_EQ(nullptr, context->getCategory("Nope"));

    writeRecordFrom(money, kTlogPriority, "Tlog", "MoneyFlow|%s|%d", "2026-01-01 00:00:00", 7);
    // A line break inside a record would split it in two. It has to come out as a space, giving
    // "two lines|8", which is also why the count below is three line ends for three records.
    writeRecordFrom(money, kTlogPriority, "Tlog", "two\nlines|%d", 8);
    // A head longer than the usual one is written whole, its record after it.
    const std::string longName(700, 'f');
    writeRecordFrom(money, kTlogPriority, longName.c_str(), "long|%d", 9);
    // The context is released before the file is read, so the comparison sees the file as it
    // stands once logging has ended.
    context.reset();

    const std::string text = dir.read("logs/MoneyFlow.log");
    size_t lines = 0;
    // The comparison yields a bool that adds 1 for a line end and 0 otherwise.
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(3u, lines);
    EXPECT_NE(std::string::npos,
              text.find("[600][LogTypes:1 Tlog] MoneyFlow|2026-01-01 00:00:00|7\n"));
    EXPECT_NE(std::string::npos, text.find("two lines|8\n"));
    EXPECT_NE(std::string::npos, text.find("[600][LogTypes:1 " + longName + "] long|9\n"));
    EXPECT_EQ("", dir.read("logs/Common.log"));
}

TEST(TlogContext, CategoryPriorityBoundsDecideWhatIsWritten) {
    struct Case {
        const char* mBounds;
        bool mWrites;
    };
    // The records carry priority 600, and a category takes them when priorityHigh <= 600 <=
    // priorityLow; low is thus the larger number. A low bound of 500 refuses because 600 > 500,
    // and a high bound of 700 refuses because 600 < 700. Equal bounds accept, as do absent ones,
    // and -1 as the high bound shuts nothing out here.
    const Case cases[] = {
        {"", true},
        {" priorityLow=\"600\" priorityHigh=\"-1\"", true},
        {" priorityLow=\"700\"", true},
        {" priorityLow=\"500\"", false},
        {" priorityHigh=\"600\"", true},
        {" priorityHigh=\"700\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBounds);
        ScratchDir dir;
        const std::string xml = dir.write("tlog.xml", tlogXml(nullptr, c.mBounds));
        InDir in(dir.path());
        std::unique_ptr<TlogContext> context = TlogContext::initFromFile(xml.c_str());
        ASSERT_NE(nullptr, context);
        EXPECT_EQ(c.mWrites,
                  TlogContext::canWrite(context->getCategory("Common"), kTlogPriority, 0, 0));
    }
}

// The kit opened on a scratch folder; records() reads a category's records back with the
// kit's line prefix cut off and the time text replaced by "T".
class TlogRecords : public testing::Test {
protected:
    // If open() fails fatally here, GoogleTest skips the test body, so the tests can rely on an
    // open log.
    void SetUp() override { open(""); }
    void TearDown() override { TLogDestroy(); }

    // Closes the current log, writes a new configuration and opens it again, so a test may call it
    // repeatedly. The working directory is changed only for the length of this call. Records are
    // written later from the old directory and still expected in mDir, so the log paths have to be
    // settled during TLogInit. A fatal failure here returns from open() alone, not from the test
    // that called it.
    void open(const char* bounds) {
        TLogDestroy();
        mDir.write("tlog.xml", tlogXml(nullptr, bounds));
        InDir in(mDir.path());
        ASSERT_TRUE(in.ok());
        ASSERT_TRUE(TLogInit());
    }

    std::vector<std::string> records(const char* category) const {
        const std::string text = mDir.read(std::string("logs/") + category + ".log");
        // Group 1 is the record name and group 2 the fields after the time. The head must show
        // priority 600 and function Tlog, while the number after LogTypes may vary, so moving code
        // in that source does not disturb the tests.
        static const std::regex line(
            "\\[[^\\]]*\\]\\[600\\]\\[LogTypes:[0-9]+ Tlog\\] ([^;]*);"
            "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2};(.*)");
        std::vector<std::string> out;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            const std::string one = text.substr(start, end - start);
            std::smatch match;
            // A line that does not fit the pattern is kept with a mark instead of being dropped.
            // It then breaks the comparison in the calling test and shows its text, and it still
            // counts in tests that only look at the number of records.
            out.push_back(std::regex_match(one, match, line)
                              ? match[1].str() + ";T;" + match[2].str()
                              : "unparsed: " + one);
            // Without a closing line end the rest of the text was the last record, and end + 1
            // would wrap to 0 and start the loop over.
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }

    // Joins the files in the order of kCategories, so the result does not show the order in which
    // records of different categories were written. Its size is what the tests use to see that
    // nothing landed in an unexpected category.
    std::vector<std::string> allRecords() const {
        std::vector<std::string> out;
        for (const char* name : kCategories) {
            for (const std::string& r : records(name)) out.push_back(r);
        }
        return out;
    }

    // One folder serves the whole test. Repeated open() calls replace tlog.xml in it but do not
    // themselves remove the logs.
    ScratchDir mDir;
};

TEST_F(TlogRecords, GoldenRecordOfEveryType) {
    struct Row {
        int mType;
        const char* mCategory;
        const char* mRecord;
    };
    // The call below uses different numbers for most arguments, so swapped fields show up. Some
    // fields are computed: type 11 gives 4000 - 20 = 3980 and type 17 gives 4000 + 20 = 4020, type
    // 53 gives 300 - 1 = 299, type 64 gives 300 - 20 = 280, type 69 gives 300 + 4000 = 4300, and
    // type 70 gives 4000 / 10 = 400. Types 3, 4, 5 and 7 have tests of their own.
    const Row rows[] = {
        {11, "MoneyFlow", "MoneyFlow;T;7;0;acc;3;desc;9;4000;20;1;0;0;3980"},
        {12, "MoneyFlow", "MoneyFlow;T;7;0;acc;3;desc;9;4000;20;1;0;1;3980"},
        {13, "MoneyFlow", "MoneyFlow;T;7;0;acc;3;desc;9;4000;20;1;0;1;3980"},
        {17, "MoneyFlow", "MoneyFlow;T;7;0;acc;3;desc;9;4000;20;1;1;0;4020"},
        {18, "MoneyFlow", "MoneyFlow;T;7;0;acc;3;desc;9;4000;20;1;1;1;4020"},
        {14, "Common", "ItemFlow;T;7;acc;9;3;1;desc;20;300;4000;0"},
        {19, "Common", "ItemFlow;T;7;acc;9;3;1;desc;20;300;4000;0"},
        {23, "Common", "ItemFlow;T;7;acc;9;3;1;desc;20;300;4000;0"},
        {15, "Common", "VitalityFlow;T;7;acc;9;3;1;desc;20;4000;0"},
        {20, "Common", "VitalityFlow;T;7;acc;9;3;1;desc;20;4000;1"},
        {16, "Common", "ExpFlow;T;7;acc;9;3;1;desc;20;4000"},
        {22, "Common", "EquipAdvanced;T;7;acc;9;3;1;20;300"},
        {24, "Common", "EquipBreak;T;7;acc;9;3;20;300"},
        {26, "Common", "QuestFinish;T;7;acc;9;3;1"},
        {27, "Common", "RoundFlow;T;7;acc;9;3;1;20;300;4000;0"},
        {28, "Common", "RoundFlow;T;7;acc;9;3;1;20;300;4000;1"},
        {31, "Common", "SparFlow;T;7;acc;9;3;1;desc;20;4000;0"},
        {33, "Common", "SparFlow;T;7;acc;9;3;1;desc;20;4000;1"},
        {36, "Common", "TalentInvoke;T;7;acc;9;3;1;20"},
        {37, "Common", "TalentUpgrade;T;7;acc;9;3;1;20;300;4000"},
        {39, "Common", "AttackArena;T;7;acc;9;3;1;20;300;4000"},
        {40, "Common", "LotteryRecord;T;7;acc;9;3;1;20;300;4000"},
        {43, "Common", "CreateGuild;T;7;acc;9;3;desc"},
        {44, "Common", "DissolveGuild;T;7;acc;9;3;desc;20"},
        {45, "Common", "JoinGuild;T;7;acc;9;3;desc;9;20;300"},
        {46, "Common", "DelMemberGuild;T;7;acc;9;3;desc;20"},
        {47, "Common", "FriendFlow;T;7;acc;9;3;1;20"},
        {48, "Common", "FriendFlow;T;7;acc;9;3;1;20"},
        {50, "Common", "StoneEnchase;T;7;acc;9;3;1;20;300"},
        {51, "Common", "StoneRemove;T;7;acc;9;3;1;20;300"},
        {53, "Common", "MeridianUpgrade;T;7;acc;9;3;1;20;299;300"},
        {62, "GuildUser", "GuildUser;T;7;acc;9;3;nm;desc;1;20;300"},
        {64, "GuildUser", "Guild_Build;T;7;acc;9;3;desc;1;20;280;4000"},
        {65, "GuildUser", "Guild_fo;T;7;acc;9;3;desc;1;19;20;300"},
        {66, "GuildUser", "Guild_open;T;7;acc;9;3;desc;1;20"},
        {67, "GuildUser", "Battle_Mizang;T;7;acc;9;3;desc;1;20;300;3700;4000"},
        {68, "GuildUser", "Guild_Arena;T;7;acc;9;3;desc;1;20;280;300;4000;0"},
        {69, "GuildUser", "Guild_Auction;T;7;acc;9;3;desc;1;20;300;4300;4000"},
        {70, "GuildUser", "Battle_Guild;T;7;acc;9;3;desc;1;20;300;400;4000"},
        {71, "GuildUser", "Guild_Science;T;7;acc;9;3;desc;1;1;300;20;3980;4000"},
        {72, "GuildUser", "Guild_Science;T;7;acc;9;3;desc;1;2;300;20;3980;4000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mType);
        open("");
        Tlog(7, "acc", "nm", 9, 3, row.mType, 1, 20, 300, 4000, "desc", "NULL");
        EXPECT_EQ(std::vector<std::string>{row.mRecord}, records(row.mCategory));
        // The line above looks at one category only; this one makes sure the type wrote nothing to
        // the other four.
        EXPECT_EQ(1u, allRecords().size());
        // Removes this row's files so that the next row's total of one speaks for its own type
        // alone.
        std::filesystem::remove_all(mDir.file("logs"));
    }
}

TEST_F(TlogRecords, TypesWithoutARecordWriteNothing) {
    const int withRecord[] = {3,  4,  5,  7,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22,
                              23, 24, 26, 27, 28, 31, 33, 36, 37, 39, 40, 43, 44, 45, 46,
                              47, 48, 50, 51, 53, 62, 64, 65, 66, 67, 68, 69, 70, 71, 72};
    size_t expected = 0;
    // The range runs past both ends of the known types, so negative and too large numbers are
    // covered as well.
    for (int type = -1; type <= 80; ++type) {
        const bool has =
            std::find(std::begin(withRecord), std::end(withRecord), type) != std::end(withRecord);
        // The description must be a JSON object here: types 3, 4 and 5 read it, and an unreadable
        // text would make a logout write nothing and upset the count.
        Tlog(7, "acc", "nm", 9, 3, type, 1, 20, 300, 4000, "{}", "ip");
        // The logs are never emptied in this loop, so the expected number is a running total, and
        // type 7 adds two. The check below is fatal because one wrong type would put all later
        // totals off.
        if (has) expected += type == 7 ? 2 : 1;
        ASSERT_EQ(expected, allRecords().size()) << "type " << type;
    }
}

TEST_F(TlogRecords, ExpRiseWritesTwoRecordsWithOneTime) {
    Tlog(7, "acc", "nm", 9, 3, 7, 1, 20, 300, 4000, "", "NULL");
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between the two texts would otherwise split the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"ExpFlow;T;7;acc;3;0;1;20;300;31;1",
                                        "PlayerExpFlow;T;7;acc;3;20;8;9;0;31;0"}),
              records("Common"));
    const std::string text = mDir.read("logs/Common.log");
    // records() replaces the time with T, so the times have to be taken from the raw text. The
    // pattern finds both records because ExpFlow and PlayerExpFlow end in the same "Flow;". Equal
    // times mean the two lines can be matched up by their time, even when a second passes between
    // the writes.
    static const std::regex when("Flow;([0-9: -]+);");
    std::vector<std::string> times;
    for (std::sregex_iterator it(text.begin(), text.end(), when), end; it != end; ++it)
        times.push_back((*it)[1].str());
    ASSERT_EQ(2u, times.size());
    EXPECT_EQ(times[0], times[1]);
}

TEST_F(TlogRecords, ArithmeticFieldsFollowTheFlowRules) {
    // The flow's direction decides the sign: type 11 subtracts, 350 - 100 = 250, while type 17
    // adds, 350 + 100 = 450.
    Tlog(7, "acc", "", 1, 0, 11, 2, 100, 0, 350, "", "NULL");
    Tlog(7, "acc", "", 1, 0, 17, 4, 100, 0, 350, "", "NULL");
    // Division by ten cuts toward zero, so -15 becomes -1 and not -2.
    Tlog(7, "acc", "", 1, 0, 70, 1, 2, 3, -15, "g", "NULL");
    // The smallest int is written as a difference because 2147483648 alone does not fit an int.
    // The record holds 1 - (-2147483648) = 2147483649, which wraps in 32 bits to -2147483647; the
    // expected line pins that result.
    Tlog(7, "acc", "", 1, 0, 64, 1, -2147483647 - 1, 1, 0, "g", "NULL");
    EXPECT_EQ((std::vector<std::string>{"MoneyFlow;T;7;0;acc;0;;1;350;100;2;0;0;250",
                                        "MoneyFlow;T;7;0;acc;0;;1;350;100;4;1;0;450"}),
              records("MoneyFlow"));
    EXPECT_EQ((std::vector<std::string>{"Battle_Guild;T;7;acc;1;0;g;1;2;3;-1;-15",
                                        "Guild_Build;T;7;acc;1;0;g;1;-2147483648;-2147483647;0"}),
              records("GuildUser"));
}

TEST_F(TlogRecords, DeviceTextsOfRegistrationLoginAndLogout) {
    const char* device =
        "{\"ClientVersion\":\"1.2\",\"Platform\":1,\"SystemSoftware\":\"iOS 9\","
        "\"SystemHardware\":\"iPhone\",\"RegisterChannel\":2,\"Memory\":7,\"DeviceId\":\"dev\"}";
    Tlog(7, "acc", "nm", 9, 3, 3, 0, 0, 0, 0, device, "NULL");
    Tlog(7, "acc", "nm", 9, 3, 4, 0, 0, 0, 0, device, "1.2.3.4");
    Tlog(7, "acc", "nm", 9, 3, 4, 0, 0, 0, 0, "{}", "1.2.3.4");
    // The logout goes to Common and not to PlayerLogin. Its 60 is the first number after the type,
    // while 1, 2 and 7 in the record come from Platform, RegisterChannel and Memory in the
    // description.
    Tlog(7, "acc", "nm", 9, 3, 5, 60, 0, 0, 0, device, "NULL");
    EXPECT_EQ(
        std::vector<std::string>{"PlayerRegister;T;7;acc;1.2;iOS 9;iPhone;0;0;0;0;0;2;0;7;dev;0"},
        records("PlayerRegister"));
    EXPECT_EQ((std::vector<std::string>{
                  "PlayerLogin;T;7;0;acc;9;3;1.2;iOS 9;iPhone;0;0;0;0;0;0;7;dev;1.2.3.4",
                  "PlayerLogin;T;7;0;acc;9;3;unknow;;;0;0;0;0;0;0;0;;1.2.3.4"}),
              records("PlayerLogin"));
    EXPECT_EQ(std::vector<std::string>{"PlayerLogout;T;7;acc;60;9;3;1.2;1;iOS 9;iPhone;2;7;dev"},
              records("Common"));
}

// A login reads one description for each of its records: the last text read is kept, and a
// different one is read afresh, whatever came before it.
TEST(DeviceDescription, EachTextIsReadAsItselfWhateverWasReadBefore) {
    struct Case {
        const char* mText;
        const char* mDeviceId;  // null: does not parse
    };
    // The order of the rows matters. Repeats ask for the kept text, both a good and a bad one; "b"
    // after a failure and "a" after "b" must not return an older result. The last row parses but
    // is an array, so it gives a root without a device id.
    const Case cases[] = {
        {"{\"DeviceId\":\"a\"}", "a"},
        {"{\"DeviceId\":\"a\"}", "a"},
        {"not json", nullptr},
        {"not json", nullptr},
        {"{\"DeviceId\":\"b\"}", "b"},
        {"{\"DeviceId\":\"a\"}", "a"},
        {"", nullptr},
        {"[1]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        const Json::Value* root = parseDeviceDescription(c.mText);
        if (c.mDeviceId == nullptr) {
            EXPECT_EQ(nullptr, root);
            continue;
        }
        ASSERT_NE(nullptr, root);
        // JsonCpp allows get() by name only on an object or a null value, so the array row has to
        // be told apart before asking.
        EXPECT_EQ(c.mDeviceId, root->isObject() ? root->get("DeviceId", "").asString() : "");
    }
    EXPECT_EQ(nullptr, parseDeviceDescription(nullptr));
}

// Plain objects of texts are read by a short path: every description reads as the general
// reader reads it, plain or not.
TEST(DeviceDescription, ReadsAsTheGeneralReaderDoes) {
    // No expected results are listed, because the general reader supplies them at run time. The
    // rows go from texts the short path may take, through escapes, repeated names, raw bytes and
    // other value types, to trailing text and broken endings. A new shortcut in the parser should
    // get a row here.
    const char* const texts[] = {
        "{\"DeviceId\":\"a\"}",
        " \t{ \"DeviceId\" :\r\n\"dev\" , \"ClientVersion\":\"1.2\",\"Net\":\"\"}\n",
        "{}",
        "{ }",
        "{\"a\":\"1\",\"b\":\"2\",\"a\":\"3\"}",
        "{\"\":\"\"}",
        "{\"n\":\"\xc3\xa9\xff\x01\"}",
        "{\"a\":\"x\\\"y\",\"b\":\"\\u00e9\"}",
        "{\"a\":1,\"b\":\"2\"}",
        "{\"a\":\"b\",\"c\":true,\"d\":null}",
        "{\"a\":{\"b\":\"c\"}}",
        "{\"a\":\"b\"} x",
        "{\"a\":\"b\"} // note",
        "{\"a\":\"b\",}",
        "{\"a\":\"b\"",
        "{\"a\":\"b",
        "{\"a\"",
        "{",
        "{\"a\" \"b\"}",
        "{\"a\":\"b\" \"c\":\"d\"}",
        "[\"a\"]",
        "\"a\"",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Json::Reader reader;
        Json::Value expected;
        const bool parses = reader.parse(text, expected, false);
        const Json::Value* root = parseDeviceDescription(text);
        // Both must agree on whether the text parses at all; only then is there a root to compare,
        // and the fatal check keeps a null root from being dereferenced below.
        ASSERT_EQ(parses, root != nullptr);
        if (!parses) continue;
        EXPECT_EQ(expected.type(), root->type());
        EXPECT_TRUE(expected == *root) << root->toStyledString();
    }
}

TEST_F(TlogRecords, BadDeviceDescriptionsWriteNoRecord) {
    struct Case {
        const char* mDescription;
        const char* mPrinted;
    };
    // The first four rows are dropped silently, including "null" and an array, which are valid
    // JSON but not objects. A text where Memory should be a number, and a null pointer, print the
    // message instead. None of the six may leave a record.
    const Case cases[] = {
        {"", ""},
        {"not json", ""},
        {"null", ""},
        {"[1,2]", ""},
        {"{\"Memory\":\"lots\"}", "logs config is error\n"},
        {nullptr, "logs config is error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mDescription != nullptr ? c.mDescription : "(none)");
        // GoogleTest allows one capture of standard output at a time, so each round must collect
        // its text before the next one starts.
        testing::internal::CaptureStdout();
        Tlog(7, "acc", "nm", 9, 3, 5, 60, 0, 0, 0, c.mDescription, "NULL");
        EXPECT_EQ(c.mPrinted, testing::internal::GetCapturedStdout());
    }
    EXPECT_TRUE(allRecords().empty());
}

TEST_F(TlogRecords, OutsideTextsCannotShiftOrForgeFields) {
    Tlog(7, "a;b\tc", "n;m\n", 9, 3, 62, 1, 2, 3, 4, "g;1;2\r\nGuildUser", "NULL");
    Tlog(7, "acc", "", 9, 3, 4, 0, 0, 0, 0,
         "{\"ClientVersion\":\"1;2\",\"SystemSoftware\":\"a\\u0007b\",\"DeviceId\":\"x;y\"}",
         "1.2.3.4;9\n");
    EXPECT_EQ(std::vector<std::string>{"GuildUser;T;7;a b c;9;3;n m ;g 1 2  GuildUser;1;2;3"},
              records("GuildUser"));
    EXPECT_EQ(
        std::vector<std::string>{"PlayerLogin;T;7;0;acc;9;3;1 2;a b;;0;0;0;0;0;0;0;x y;1.2.3.4 9 "},
        records("PlayerLogin"));
}

TEST_F(TlogRecords, CategoryRefusingTheirPriorityIsSkipped) {
    // The configuration is written by hand because open() gives the same bounds to all categories,
    // and here MoneyFlow alone may refuse. Its low bound of 500 is below the priority 600 of the
    // records.
    mDir.write("tlog.xml",
               "<TLOGConf>\n"
               "<Category name=\"Common\" file=\"logs/Common.log\"/>\n"
               "<Category name=\"PlayerRegister\" file=\"logs/PlayerRegister.log\"/>\n"
               "<Category name=\"PlayerLogin\" file=\"logs/PlayerLogin.log\"/>\n"
               "<Category name=\"MoneyFlow\" file=\"logs/MoneyFlow.log\" "
               "priorityLow=\"500\"/>\n"
               "<Category name=\"GuildUser\" file=\"logs/GuildUser.log\"/>\n"
               "</TLOGConf>\n");
    // SetUp has already opened the log with the old configuration, so it is closed before the new
    // one can take effect.
    TLogDestroy();
    {
        InDir in(mDir.path());
        ASSERT_TRUE(TLogInit());
    }
    Tlog(7, "acc", "", 1, 0, 11, 2, 100, 0, 350, "", "NULL");
    Tlog(7, "acc", "", 1, 0, 26, 2, 0, 0, 0, "", "NULL");
    EXPECT_TRUE(records("MoneyFlow").empty());
    EXPECT_EQ(std::vector<std::string>{"QuestFinish;T;7;acc;1;0;2"}, records("Common"));
}

// Uses no fixture, because the first call has to come before any TLogInit of this test. Type 26
// would write to Common if the log were open.
TEST(Tlog, NothingIsWrittenOutsideInitAndDestroy) {
    ScratchDir dir;
    dir.write("tlog.xml", tlogXml());
    InDir in(dir.path());
    Tlog(7, "acc", "", 1, 0, 26, 2, 0, 0, 0, "", "NULL");
    ASSERT_TRUE(TLogInit());
    EXPECT_TRUE(TLogDestroy());
    Tlog(7, "acc", "", 1, 0, 26, 2, 0, 0, 0, "", "NULL");
    EXPECT_EQ("", dir.read("logs/Common.log"));
}

// The fields of one queued pay line, after the leading "pay".
std::vector<std::string> payFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept, so positions stay fixed: "pay" is at index 0 and the account at index
    // 4. A tab at the end of the line gives one more empty field, and an empty line gives a single
    // empty one.
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::vector<std::string> queuedLines(const ScratchDir& dir, const char* file) {
    const std::string text = dir.read(std::string("dataEye/serversdk/") + file);
    std::vector<std::string> lines;
    size_t start = 0;
    // Unlike the splitting into fields, a line end at the very end of the file adds no empty last
    // entry, so the size is the number of events. An empty text gives an empty list.
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(DataEye, PayEventCarriesTheChannelRuleAndEveryField) {
    struct Case {
        int mChannel;
        const char* mPlatform;
        const char* mChannelText;
    };
    // The channel number settles both the platform field and the channel text: 34 and 35 share a
    // text but differ in platform, 23 has a name of its own, and 0 falls back to AT_Unknown.
    const Case cases[] = {
        {34, "1", "DataEye_Channel_For_Track"},
        {35, "2", "DataEye_Channel_For_Track"},
        {23, "2", "AT_HuaWei"},
        {0, "2", "AT_Unknown"},
    };
    ScratchDir dir;
    const std::string store = dir.file("dataEye/serversdk");
    DataEye reporter;
    // Constructing a reporter is enough to make it the one that getInstance() returns, even before
    // startup.
    EXPECT_EQ(&reporter, DataEye::getInstance());
    ASSERT_TRUE(reporter.startup("SECRETKEY0123", "Local", store.c_str(), 50, 20));
    for (const Case& c : cases) {
        const std::time_t before = std::time(nullptr);
        reporter.log(DataEye::DET_Pay, 9, "Local", "acc\tone", 12, 3, 600, 1, 2, c.mChannel, "desc",
                     "client");
        const std::time_t after = std::time(nullptr);
        // The file is read while the reporter is still running, so an event has to reach the queue
        // file by the time log() returns.
        const std::vector<std::string> lines = queuedLines(dir, "queue_0.log");
        ASSERT_FALSE(lines.empty());
        SCOPED_TRACE(lines.back());
        const std::vector<std::string> f = payFields(lines.back());
        // The account was sent with a tab in it. Had the tab been kept, the line would have 15
        // fields and the ones after the account would be shifted.
        ASSERT_EQ(14u, f.size());
        EXPECT_EQ("pay", f[0]);
        EXPECT_EQ(c.mPlatform, f[1]);
        EXPECT_EQ(c.mChannelText, f[2]);
        EXPECT_EQ("Local", f[3]);
        EXPECT_EQ("acc one", f[4]);
        EXPECT_EQ("", f[5]);
        EXPECT_EQ("12", f[6]);
        EXPECT_EQ("", f[7]);
        EXPECT_EQ("", f[8]);
        EXPECT_EQ("600", f[9]);
        EXPECT_EQ("cny", f[10]);
        EXPECT_EQ("quelvar", f[11]);
        const long long when = std::stoll(f[12]);
        // The event takes its own clock reading, so it is checked against readings made just
        // before and just after the call.
        EXPECT_LE(before, when);
        EXPECT_GE(after, when);
        EXPECT_EQ("", f[13]);
    }
    // Other kinds report nothing.
    for (int type = DataEye::DET_Active; type <= DataEye::DET_OnEvent; ++type) {
        if (type == DataEye::DET_Pay) continue;
        reporter.log(static_cast<DataEye::DataEyeType>(type), 9, "Local", "acc", 12, 3, 600, 0, 0,
                     5, "", "");
    }
    reporter.shutdown();
    EXPECT_FALSE(reporter.isInitialized());
    reporter.log(DataEye::DET_Pay, 9, "Local", "late", 12, 3, 600, 0, 0, 5, "", "");
    const std::vector<std::string> lines = queuedLines(dir, "queue_0.log");
    // Four events, one for each case: neither the other kinds nor the pay event sent after
    // shutdown may add a line.
    EXPECT_EQ(4u, lines.size());
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("SECRETKEY"));
}

TEST(DataEye, QueueFilesRingAndARestartAppends) {
    ScratchDir dir;
    const std::string store = dir.file("dataEye/serversdk");
    {
        // The first reporter lives in its own block so that it is stopped and destroyed before the
        // second one opens the same folder.
        DataEye reporter;
        ASSERT_TRUE(reporter.startup("KEY", "Local", store.c_str(), 2, 3));
        reporter.log(DataEye::DET_Pay, 1, "Local", "before", 1, 0, 10, 0, 0, 5, "", "");
        reporter.shutdown();
    }
    DataEye reporter;
    ASSERT_TRUE(reporter.startup("KEY", "Local", store.c_str(), 2, 3));
    // With two events to a file, "after1" joins "before" in queue_0, "after2" and "after3" fill
    // queue_1, and "after4" and "after5" fill queue_2. "after6" comes back to queue_0, which is
    // emptied first, so "before" and "after1" are gone.
    const char* accounts[] = {"after1", "after2", "after3", "after4", "after5", "after6"};
    for (const char* account : accounts)
        reporter.log(DataEye::DET_Pay, 1, "Local", account, 1, 0, 20, 0, 0, 5, "", "");
    reporter.shutdown();

    auto accountsOf = [&](const char* file) {
        std::vector<std::string> out;
        for (const std::string& line : queuedLines(dir, file)) out.push_back(payFields(line)[4]);
        return out;
    };
    // Files of two events each, three files kept: the fourth file reuses the first.
    EXPECT_EQ((std::vector<std::string>{"after6"}), accountsOf("queue_0.log"));
    EXPECT_EQ((std::vector<std::string>{"after2", "after3"}), accountsOf("queue_1.log"));
    EXPECT_EQ((std::vector<std::string>{"after4", "after5"}), accountsOf("queue_2.log"));
}

TEST(DataEye, RestartKeepsTheEventsOfThePreviousRun) {
    ScratchDir dir;
    const std::string store = dir.file("dataEye/serversdk");
    for (const char* account : {"first", "second"}) {
        DataEye reporter;
        // With room for 50 events in a file the second run stays in queue_0, so both events must
        // be found there, in the order sent.
        ASSERT_TRUE(reporter.startup("KEY", "Local", store.c_str(), 50, 20));
        reporter.log(DataEye::DET_Pay, 1, "Local", account, 1, 0, 20, 0, 0, 5, "", "");
        reporter.shutdown();
    }
    const std::vector<std::string> lines = queuedLines(dir, "queue_0.log");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("first", payFields(lines[0])[4]);
    EXPECT_EQ("second", payFields(lines[1])[4]);
}

TEST(DataEye, StartupFailsWithTheAgentsReason) {
    ScratchDir dir;
    dir.write("file", "x");
    DataEye reporter;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reporter.startup("", "Local", dir.file("q").c_str(), 50, 20));
    // The name "file" belongs to a regular file, so no folder can be made beneath it. This brings
    // out the second reason, while the empty key above brings out the first.
    EXPECT_FALSE(reporter.startup("KEY", "Local", dir.file("file/q").c_str(), 50, 20));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("DataEye Agent Init Failed: no application key"));
    EXPECT_NE(std::string::npos, out.find("DataEye Agent Init Failed: work folder cannot be made"));
    EXPECT_FALSE(reporter.isInitialized());
    // Reporting to, and stopping, a reporter that never started is harmless.
    reporter.log(DataEye::DET_Pay, 1, "Local", "acc", 1, 0, 1, 0, 0, 5, "", "");
    reporter.shutdown();
}

}  // namespace
