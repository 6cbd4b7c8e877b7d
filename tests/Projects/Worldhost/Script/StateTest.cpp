/*
 * Checks that the Python state of a player, role or guild can be pickled into a caller's byte
 * buffer and read back. Each test sets attrs on a script twin, saves through the C++ object, and
 * then inspects both the buffer and the in/out length. Successful saves are loaded again and
 * compared on the script side. Refused saves must leave buffer and length as they were, and
 * refused loads must leave the twin's attributes as they were. The fixture starts the sample
 * scripts before it creates the player, whose twin is then bound under the name the script
 * snippets use.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>
#include <vector>

#include "Projects/Worldhost/Script/GuildProxy.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// The size of the persistence layer's buffer for one script state.
const Engine::Int32 kStateBufferSize = 2097152;
// Being non-zero, this byte shows up a stray write even when the write consists of zeros.
const char kFill = '\x5a';

}  // namespace

class StateTest : public ScriptFixture {
protected:
    // A failed ASSERT_NE returns from here at once, so the twin is not fetched through a null
    // player.
    void SetUp() override {
        startSample();
        mBuffer.assign(kStateBufferSize, 0);
        Engine::Int32 index = mPlayers->addBlankPlayer(1, "uuid-state", "acc", "Dora");
        mPlayer = mPlayers->getPlayer(index);
        ASSERT_NE(mPlayer, nullptr);
        bind("player", mPlayer->getPyObject());
    }

    std::vector<char> mBuffer;
    // Looked up by index in mPlayers; the fixture does not delete it.
    Player* mPlayer = nullptr;
};

TEST_F(StateTest, SaveAndLoadRoundTripThroughANewTwin) {
    // Text with bytes that are not UTF-8 survives the bridge both ways.
    run("player.attrs = {'level': 7, 'tags': [1, 2, 3], 'note': 'caf\\u00e9'}\n"
        "player.attrs['raw'] = b'\\x00\\xff'\n");
    Engine::Int32 length = 3;  // appends after what the caller wrote
    // The length is both input and output: it enters as the write offset 3 and leaves as the end
    // of the pickle. The load below therefore starts at data() + 3 and passes length - 3 bytes.
    ASSERT_TRUE(mPlayer->savePythonData(mBuffer.data(), length, kStateBufferSize));
    ASSERT_GT(length, 3);
    // The cast matters where char is signed: there the byte 0x80 would read as -128 and never
    // equal 128.
    EXPECT_EQ(static_cast<unsigned char>(mBuffer[3]), 0x80u) << "pickle protocol 2 header";
    EXPECT_EQ(mBuffer[4], 2);

    // A new player (fresh twin) restores the state.
    Engine::Int32 other = mPlayers->addBlankPlayer(1, "uuid-other", "acc2", "Eve");
    Player* restored = mPlayers->getPlayer(other);
    ASSERT_TRUE(restored->loadPythonData(mBuffer.data() + 3, length - 3));
    bind("restored", restored->getPyObject());
    // The comparison runs in Python, so the nested list, the accented text and the raw bytes are
    // all compared by value.
    EXPECT_TRUE(bp::extract<bool>(eval("restored.attrs == player.attrs"))());

    // Every persistent kind uses the same steps.
    Engine::Int32 roleIndex = mRoles->addRole(1001, nullptr);
    Role* role = mRoles->getRole(roleIndex);
    bind("role", role->getPyObject());
    run("role.attrs['exp'] = 99");
    Engine::Int32 roleLength = 0;
    ASSERT_TRUE(role->savePythonData(mBuffer.data(), roleLength, kStateBufferSize));
    // Emptying attrs first means the 99 read below can only come from the buffer.
    run("role.attrs = {}");
    ASSERT_TRUE(role->loadPythonData(mBuffer.data(), roleLength));
    EXPECT_EQ(bp::extract<int>(eval("role.attrs['exp']"))(), 99);

    Guild guild;
    guild.setName("Knights");
    // The player and role come from their managers, but this guild is a plain local object, so the
    // test has its twin created explicitly before using it.
    ASSERT_TRUE(guild.tryCreatePyObject("guild", "Guild"));
    bind("guild", guild.getPyObject());
    run("guild.attrs['banner'] = 'red'");
    Engine::Int32 guildLength = 0;
    ASSERT_TRUE(guild.save(mBuffer.data(), guildLength, kStateBufferSize));
    run("guild.attrs = {}");
    ASSERT_TRUE(guild.load(mBuffer.data(), guildLength));
    EXPECT_EQ(bp::extract<std::string>(eval("guild.attrs['banner']"))(), "red");
    // Binding the name to None stops scripts reaching the twin through it before the guild is
    // cleared and goes out of scope.
    bind("guild", bp::object());
    guild.clear();
}

TEST_F(StateTest, StateThatDoesNotFitIsRefusedAndNothingWritten) {
    // The text alone takes 5,000 bytes, while the buffer below has 1,024 - 100 = 924 left after
    // the starting offset.
    run("player.attrs = {'blob': 'x' * 5000}");
    std::vector<char> small(1024, kFill);
    Engine::Int32 length = 100;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        mPlayer->savePythonData(small.data(), length, static_cast<Engine::Int32>(small.size())));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(length, 100);
    // The whole buffer is compared, so a pickle that was partly copied before the refusal would be
    // noticed.
    EXPECT_EQ(std::string(small.begin(), small.end()), std::string(small.size(), kFill));
    EXPECT_NE(out.find("does not fit"), std::string::npos) << out;

    // Exactly enough room is enough.
    Engine::Int32 needed = 0;
    // A save from offset 0 measures the pickle. The next buffer holds exactly that plus the 10
    // bytes skipped, so the write ends on the last byte and a bounds check that is off by one
    // would refuse it.
    ASSERT_TRUE(mPlayer->savePythonData(mBuffer.data(), needed, kStateBufferSize));
    std::vector<char> exact(static_cast<size_t>(needed) + 10, kFill);
    Engine::Int32 at = 10;
    EXPECT_TRUE(
        mPlayer->savePythonData(exact.data(), at, static_cast<Engine::Int32>(exact.size())));
    EXPECT_EQ(at, needed + 10);
}

TEST_F(StateTest, FailingSaveLeavesBufferAndLengthAlone) {
    struct Case {
        const char* what;
        const char* setup;
        const char* reported;
    };
    // Both functions take no argument because Python does not pass self to a function stored on an
    // instance. The first fails inside onSave; in the second onSave succeeds but returns a lambda,
    // which pickle rejects. The cases share one player, so each setup replaces the previous
    // onSave.
    const Case cases[] = {
        {"onSave raises", "def boom():\n    raise ValueError('cannot save')\nplayer.onSave = boom",
         "cannot save"},
        {"state cannot be pickled", "player.onSave = lambda: (lambda: 0)", "pickle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.setup);
        std::vector<char> buffer(4096, kFill);
        Engine::Int32 length = 17;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(mPlayer->savePythonData(buffer.data(), length,
                                             static_cast<Engine::Int32>(buffer.size())));
        std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(length, 17);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), kFill));
        EXPECT_NE(err.find(c.reported), std::string::npos) << err;
        // A Python error left pending would surface in some later, unrelated call, so the failed
        // save has to clear it.
        EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
}

TEST_F(StateTest, UnreadableStateKeepsTheConstructorState) {
    run("player.attrs = {'fresh': True}");
    // The cases below keep raw pointers into these two strings, so both must outlive the table.
    const std::string garbage("not a pickle at all");
    const std::string zeros(16, '\0');
    struct Case {
        const char* what;
        const char* data;
        Engine::Int32 length;
    };
    const Case cases[] = {
        {"empty blob", "", 0},
        {"garbage", garbage.data(), static_cast<Engine::Int32>(garbage.size())},
        {"zeros", zeros.data(), static_cast<Engine::Int32>(zeros.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(mPlayer->loadPythonData(c.data, c.length));
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        // Checked after each case, since the same player is used throughout and a partial load
        // would carry over into the next one.
        EXPECT_TRUE(bp::extract<bool>(eval("player.attrs == {'fresh': True}"))());
    }

    // An error in onLoad itself is reported the same way.
    bp::object pickled = Engine::pickleDump(bp::object(5));
    // The size is passed explicitly because pickled data may contain zero bytes. The number 5
    // gives a readable pickle, so the failure comes from the twin and not from unpickling.
    std::string bytes(PyBytes_AsString(pickled.ptr()),
                      static_cast<size_t>(PyBytes_Size(pickled.ptr())));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mPlayer->loadPythonData(bytes.data(), static_cast<Engine::Int32>(bytes.size())))
        << "onLoad of the sample twin needs a dict";
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}
