/*
 * Checks the settings store against real files in a scratch folder: each value is pickled into a
 * file of its own and also kept in a cache in memory. getSetting asks the cache first and the disk
 * after that. openStore() plays a restart by dropping the cache, so what a test reads afterwards
 * comes from disk. Some tests write the files directly to tell the two sources apart.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/ServerDefault.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;
namespace fs = std::filesystem;

namespace {

class ServerDefaultTest : public ScriptFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(startScripts(sampleScriptRoot()));
        mBase = mDir.path() + "/data/python_settings/";
        openStore();
    }
    void TearDown() override {
        // The cache holds Python objects, so the store goes while the interpreter still runs.
        mStore.reset();
        ScriptFixture::TearDown();
    }

    // A store as the server starts it (server 3), replacing the one before (a restart).
    void openStore() {
        if (mStore) mStore->shutdown();
        // Destroyed before the new one is built; a plain assignment would have both stores alive
        // for a moment, and getInstance() has to answer the new one.
        mStore.reset();
        mStore = std::make_unique<ServerDefault>();
        mStore->startup(3, mBase.c_str());
    }
    std::string fileOf(const std::string& name) const {
        return mBase + "svr_3/" + ServerDefault::fileNameOf(name);
    }
    std::string readFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeFile(const std::string& path, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the store reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string pickled(const std::string& expression) {
        bp::object bytes = eval("__import__('pickle').dumps(" + expression + ", 2)");
        // Taken with its length because a pickle may hold zero bytes.
        return std::string(PyBytes_AsString(bytes.ptr()), static_cast<size_t>(bp::len(bytes)));
    }
    bool equal(const bp::object& a, const bp::object& b) {
        // A comparison that raises gives -1 and counts as unequal.
        return PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ) == 1;
    }

    ScratchDir mDir;
    std::string mBase;
    std::unique_ptr<ServerDefault> mStore;
};

TEST_F(ServerDefaultTest, FolderPerServerAndOneFileNamedByBase64PerKey) {
    EXPECT_EQ(ServerDefault::getInstance(), mStore.get());
    EXPECT_EQ(mStore->getPath(), mBase + "svr_3/");
    EXPECT_TRUE(fs::is_directory(mBase + "svr_3"));

    mStore->setSetting("abc", eval("{'a': [1, 2.5, 'x']}"));
    EXPECT_EQ(readFile(mBase + "svr_3/YWJj"), pickled("{'a': [1, 2.5, 'x']}"));
    // Only the key's file stays in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(mBase + "svr_3"), fs::directory_iterator()), 1);

    // Base64 "/" is written "_"; every other character as Base64 writes it.
    struct NameCase {
        std::string mKey;
        std::string mFile;
    };
    const NameCase names[] = {{"???", "Pz8_"}, {"ab>", "YWI+"}, {"a", "YQ=="}, {"", ""}};
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.mKey);
        EXPECT_EQ(ServerDefault::fileNameOf(c.mKey), c.mFile);
    }
}

TEST_F(ServerDefaultTest, ReadsTheDiskOnceForAKnownKeyAndEveryTimeForAMissingOne) {
    writeFile(fileOf("level"), pickled("[7]"));
    bp::object first = mStore->getSetting("level");
    EXPECT_TRUE(equal(first, eval("[7]")));
    // Changed by hand: the cache answers, with the very same object.
    writeFile(fileOf("level"), pickled("[8]"));
    // `first` keeps the object alive, so an equal address means the same object and not a new one
    // in reused memory.
    EXPECT_EQ(mStore->getSetting("level").ptr(), first.ptr());

    EXPECT_TRUE(mStore->getSetting("later").is_none());
    EXPECT_TRUE(mStore->getSetting("later").is_none());
    // Two misses came before the file appeared: None for a missing file must not be cached.
    writeFile(fileOf("later"), pickled("'now'"));
    EXPECT_TRUE(equal(mStore->getSetting("later"), toPyText("now")));
}

TEST_F(ServerDefaultTest, AnUnreadableFileAnswersNoneAndIsTriedAgain) {
    writeFile(fileOf("empty"), "");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mStore->getSetting("empty").is_none());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("EOFError"), std::string::npos) << err;
    EXPECT_NE(out.find("ServerDefault.cpp_"), std::string::npos) << out;
    EXPECT_EQ(PyErr_Occurred(), nullptr);

    // The failed read left nothing in the cache, so a repaired file is picked up without a
    // restart.
    writeFile(fileOf("empty"), pickled("3"));
    EXPECT_TRUE(equal(mStore->getSetting("empty"), bp::object(3)));
}

TEST_F(ServerDefaultTest, ValuesSurviveARestart) {
    // 57 bytes make 76 Base64 characters, after which the encoding breaks the line with CR LF. The
    // third key has 63 bytes, so its 84 characters are split and the break becomes part of the
    // file name.
    const char* const keys[] = {"abc", "???",
                                "a key of fifty-seven bytes or more has a line break in its name"};
    for (const char* key : keys) {
        mStore->setSetting(key, eval("{'k': [1, 2.5, None, 'x']}"));
    }
    mStore->setSetting("abc", eval("(2, 'second')"));
    openStore();
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const char* expected =
            std::string(key) == "abc" ? "(2, 'second')" : "{'k': [1, 2.5, None, 'x']}";
        EXPECT_TRUE(equal(mStore->getSetting(key), eval(expected)));
    }
    EXPECT_TRUE(fs::exists(mBase + "svr_3/Pz8_"));
    EXPECT_TRUE(fs::exists(fileOf(keys[2])));
    EXPECT_NE(ServerDefault::fileNameOf(keys[2]).find("\r\n"), std::string::npos);
}

TEST_F(ServerDefaultTest, AnUnpicklableValueIsCachedAndTheFileKept) {
    mStore->setSetting("k", bp::object(5));
    run("unpicklable = lambda: 0\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Pickling a lambda raises. The cache takes the new value while the file keeps 5, so the two
    // differ until openStore() below brings the 5 back.
    mStore->setSetting("k", eval("unpicklable"));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ServerDefault.cpp_"), std::string::npos);
    EXPECT_EQ(PyErr_Occurred(), nullptr);

    EXPECT_EQ(mStore->getSetting("k").ptr(), eval("unpicklable").ptr());
    EXPECT_EQ(readFile(fileOf("k")), pickled("5"));
    openStore();
    EXPECT_TRUE(equal(mStore->getSetting("k"), bp::object(5)));
}

TEST_F(ServerDefaultTest, AFileNameTheSystemRefusesKeepsTheValueForThisRunOnly) {
    // 300 bytes make 400 Base64 characters even before line breaks, above the usual limit of 255.
    const std::string longKey(300, 'k');  // its Base64 name is longer than a file name may be
    testing::internal::CaptureStdout();
    mStore->setSetting(longKey.c_str(), bp::object(9));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Open file"), std::string::npos) << out;
    EXPECT_TRUE(equal(mStore->getSetting(longKey.c_str()), bp::object(9)));
    EXPECT_FALSE(fs::exists(mBase + "svr_3/.writing"));
    openStore();
    EXPECT_TRUE(mStore->getSetting(longKey.c_str()).is_none());
}

TEST_F(ServerDefaultTest, ShutdownReleasesTheCachedValues) {
    // A weak reference shows when the object is freed without keeping it alive; the value is an
    // instance of its own class because plain ints and lists cannot be weakly referenced. Once
    // `value` is deleted, the store holds the last reference.
    run("import weakref\n"
        "class Value(object):\n"
        "    pass\n"
        "value = Value()\n"
        "alive = weakref.ref(value)\n");
    mStore->setSetting("v", eval("value"));
    run("del value\n");
    EXPECT_FALSE(eval("alive()").is_none());
    mStore->shutdown();
    EXPECT_TRUE(eval("alive()").is_none());
}

}  // namespace
