#pragma once

// The script twin of a world object: a script object whose server-side part (its proxy)
// points back to the world object, plus the pickled state that persistent objects store.
//
// Threads: nothing here takes a lock. Every call must come from a thread that holds the
// world's script mutex and the interpreter lock (see PythonEngine::Lock); twins are created,
// released and dropped only from the frame, start-up, shutdown or a GM request handler.

#include <boost/python.hpp>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Engine/Types.h"

namespace Engine {

namespace scripterror {

// Writes text to the interpreter's standard error (the process's when it has none).
inline void write(const std::string& text) {
    PyObject* stream = PySys_GetObject("stderr");  // borrowed
    if (stream == nullptr || stream == Py_None || PyFile_WriteString(text.c_str(), stream) != 0) {
        PyErr_Clear();
        std::fputs(text.c_str(), stderr);
    }
}

// The UTF-8 bytes of a Python string object, bytes a script smuggled in as lone surrogates
// given back as they were; "" for anything else.
inline std::string text(PyObject* object) {
    if (object == nullptr || !PyUnicode_Check(object)) return std::string();
    PyObject* bytes = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (bytes == nullptr) {
        PyErr_Clear();
        return std::string();
    }
    std::string out(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return out;
}

// The lines an iterable of strings yields, joined.
inline std::string joined(PyObject* lines) {
    std::string out;
    PyObject* iterator = lines != nullptr ? PyObject_GetIter(lines) : nullptr;
    if (iterator == nullptr) {
        PyErr_Clear();
        return out;
    }
    while (PyObject* line = PyIter_Next(iterator)) {
        out += text(line);
        Py_DECREF(line);
    }
    Py_DECREF(iterator);
    PyErr_Clear();
    return out;
}

// One exception of a chain: the stack as the interpreter prints it (lines of the script
// files), then the exception's own text, which may hold anything a script put in it, escaped
// into one line.
inline void writeOne(PyObject* summary) {
    PyObject* stack = PyObject_GetAttrString(summary, "stack");
    if (stack != nullptr && PyObject_Length(stack) > 0) {
        PyObject* lines = PyObject_CallMethod(stack, "format", nullptr);
        write("Traceback (most recent call last):\n" + joined(lines));
        Py_XDECREF(lines);
    }
    PyErr_Clear();
    Py_XDECREF(stack);
    PyObject* only = PyObject_CallMethod(summary, "format_exception_only", nullptr);
    std::string message = joined(only);
    Py_XDECREF(only);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    write(StringUtils::logText(message) + "\n");
}

// The fetched error as the interpreter's traceback would show it, causes first; false when
// the traceback module cannot format it.
inline bool writeChain(PyObject* type, PyObject* value, PyObject* traceback) {
    PyObject* module = PyImport_ImportModule("traceback");
    PyObject* summary = module != nullptr
                            ? PyObject_CallMethod(module, "TracebackException", "OOO", type,
                                                  value != nullptr ? value : Py_None,
                                                  traceback != nullptr ? traceback : Py_None)
                            : nullptr;
    Py_XDECREF(module);
    if (summary == nullptr) {
        PyErr_Clear();
        return false;
    }
    // Newest first, each with the line that joins it to the next newer one.
    std::vector<std::pair<PyObject*, const char*>> chain;
    PyObject* current = summary;
    Py_INCREF(current);
    const char* joiner = nullptr;
    constexpr size_t kMaxChain = 32;
    while (current != nullptr && chain.size() < kMaxChain) {
        chain.emplace_back(current, joiner);
        PyObject* cause = PyObject_GetAttrString(current, "__cause__");
        PyObject* context = PyObject_GetAttrString(current, "__context__");
        PyObject* suppress = PyObject_GetAttrString(current, "__suppress_context__");
        PyErr_Clear();
        PyObject* next = nullptr;
        if (cause != nullptr && cause != Py_None) {
            next = cause;
            joiner = "\nThe above exception was the direct cause of the following exception:\n\n";
        } else if (context != nullptr && context != Py_None &&
                   !(suppress != nullptr && PyObject_IsTrue(suppress) == 1)) {
            next = context;
            joiner = "\nDuring handling of the above exception, another exception occurred:\n\n";
        }
        Py_XINCREF(next);
        Py_XDECREF(cause);
        Py_XDECREF(context);
        Py_XDECREF(suppress);
        current = next;
    }
    Py_XDECREF(current);
    for (size_t i = chain.size(); i-- > 0;) {
        writeOne(chain[i].first);
        if (chain[i].second != nullptr) write(chain[i].second);
        Py_DECREF(chain[i].first);
    }
    Py_DECREF(summary);
    PyErr_Clear();
    return true;
}

// The catching code's source file from the source tree's top folder on, without the folders
// of the build machine.
inline const char* sourcePath(const char* file) {
    if (file == nullptr) return "";
    static const char* const kTops[] = {"/Projects/", "/Dependencies/", "/Engine/",
                                        "/tests/",    "/tools/",        "/bench/"};
    const char* first = nullptr;
    for (const char* top : kTops) {
        const char* at = std::strstr(file, top);
        if (at != nullptr && (first == nullptr || at < first)) first = at;
    }
    return first != nullptr ? first + 1 : file;
}

}  // namespace scripterror

// Reports a caught script error the one way every catcher does: the traceback of the pending
// error (which clears it), the exception's text escaped into one line, then the line
// "file_line" of the catching code. A script's SystemExit is reported like any other error:
// printing it the interpreter's way would end the whole server, without the shutdown saves.
inline void reportScriptError(const char* file, int line) {
    if (PyErr_Occurred() != nullptr) {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
        if (!scripterror::writeChain(type, value, traceback)) {
            PyObject* shown = value != nullptr ? PyObject_Str(value) : nullptr;
            PyErr_Clear();
            scripterror::write(StringUtils::logText(scripterror::text(shown)) + "\n");
            Py_XDECREF(shown);
        }
        PyObject* stream = PySys_GetObject("stderr");  // borrowed
        if (stream != nullptr && stream != Py_None) {
            PyObject* flushed = PyObject_CallMethod(stream, "flush", nullptr);
            Py_XDECREF(flushed);
        }
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        PyErr_Clear();
        std::fflush(stderr);
    }
    std::printf("%s_%d\n", scripterror::sourcePath(file), line);
    std::fflush(stdout);
}

template <typename T, typename TProxy>
class PyBase;

// Base of every script-visible proxy class. A proxy lives inside its script object; the
// world object binds it while it is alive and unbinds it when it lets the twin go.
// Not copyable: a C++ copy of a bound proxy would be a second owner of the binding (and for
// roles, items and pets its destructor would free the world object).
template <typename T>
class PyProxy {
public:
    PyProxy() : mIsValid(false), mBaseObj(nullptr) {}
    virtual ~PyProxy() {}
    PyProxy(const PyProxy&) = delete;
    PyProxy& operator=(const PyProxy&) = delete;

    bool isValid() const { return mIsValid; }

    // The bound world object, null when the proxy is unbound.
    T* getBaseObj() const { return mIsValid ? mBaseObj : nullptr; }

protected:
    template <typename, typename>
    friend class PyBase;

    // Set by PyBase only
    bool mIsValid;
    T* mBaseObj;
};

// The proxy of type TProxy inside a script value when that value is a bound twin of that
// class; null for None, for any other object and for an unbound twin. Never raises.
template <typename TProxy>
TProxy* boundProxy(const boost::python::object& value) {
    if (value.is_none()) {
        return nullptr;
    }
    boost::python::extract<TProxy*> proxy(value);
    if (!proxy.check()) {
        return nullptr;
    }
    TProxy* result = proxy();
    return (result != nullptr && result->isValid()) ? result : nullptr;
}

namespace scriptnames {

// One name: the caller's text (an entry keeps it, so that a text at a reused address is
// told apart) and its interned script string.
struct Name {
    std::string mText;
    PyObject* mName = nullptr;
};

// The names made so far, by the address of the caller's text. Interpreter lock held.
inline std::unordered_map<const char*, Name>& table() {
    static std::unordered_map<const char*, Name> names;
    return names;
}

}  // namespace scriptnames

// The interned script string of a name the server looks up on script objects (a method, a
// class, a module), made once per name and kept until releaseScriptNames. A lookup by an
// interned string is served by the interpreter's attribute cache, where a string made for
// each call walks the class's whole hierarchy every time. Names are kept by the address of
// their text, so the text should live on (a literal, a table's entry). Raises a script error
// when the string cannot be made. Interpreter lock held.
inline PyObject* scriptName(const char* text) {
    scriptnames::Name& name = scriptnames::table()[text];
    if (name.mName == nullptr || name.mText != text) {
        PyObject* made = PyUnicode_InternFromString(text);
        if (made == nullptr) boost::python::throw_error_already_set();
        Py_XDECREF(name.mName);
        name.mName = made;
        name.mText = text;
    }
    return name.mName;
}

// Drops every name of scriptName; the interpreter's shutdown calls it before it finalizes.
inline void releaseScriptNames() {
    for (auto& entry : scriptnames::table()) Py_XDECREF(entry.second.mName);
    scriptnames::table().clear();
}

// The answer of a script call as an object; raises the call's script error.
inline boost::python::object callAnswer(PyObject* answer) {
    return boost::python::object(boost::python::handle<>(answer));
}

// vector[0].method(vector[1], ..., vector[count - 1]) by the method's interned name, without
// a bound method or an argument tuple in between. Raises the call's script error.
inline boost::python::object callScriptMethod(const char* method, PyObject* const* vector,
                                              size_t count) {
    return callAnswer(PyObject_VectorcallMethod(scriptName(method), vector, count, nullptr));
}

// object.method(values...), the same way.
template <typename... Values>
boost::python::object callScriptMethod(const boost::python::object& object, const char* method,
                                       const Values&... values) {
    PyObject* const vector[] = {object.ptr(), values.ptr()...};
    return callScriptMethod(method, vector, 1 + sizeof...(Values));
}

// The module of that name: the one already loaded (a lookup in sys.modules, without the
// import machinery, so that twins and pickles made every frame stay cheap), else imported.
// Raises a script error when the import fails.
inline boost::python::object loadedModule(const char* name) {
    PyObject* modules = PyImport_GetModuleDict();  // borrowed
    PyObject* module =
        modules != nullptr ? PyDict_GetItemWithError(modules, scriptName(name)) : nullptr;
    if (module != nullptr && PyModule_Check(module))
        return boost::python::object(boost::python::handle<>(boost::python::borrowed(module)));
    PyErr_Clear();
    return boost::python::import(name);
}

// The pickle of a script value (protocol 2) as a script byte string. Raises a script error
// (boost::python::error_already_set) when the value cannot be pickled.
inline boost::python::object pickleDump(const boost::python::object& value) {
    static const long kPickleProtocol = 2;
    const boost::python::object protocol(kPickleProtocol);
    return callScriptMethod(loadedModule("pickle"), "dumps", value, protocol);
}

// The script value of pickled bytes (exactly length bytes, zeros included). Raises a script
// error when the bytes cannot be read.
inline boost::python::object pickleLoad(const char* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        PyErr_SetString(PyExc_ValueError, "invalid pickled data");
        boost::python::throw_error_already_set();
    }
    boost::python::object bytes(
        boost::python::handle<>(PyBytes_FromStringAndSize(length > 0 ? data : "", length)));
    return callScriptMethod(loadedModule("pickle"), "loads", bytes);
}

// Base of each scripted world type T, whose proxy class is TProxy.
template <typename T, typename TProxy>
class PyBase {
public:
    PyBase() : mProxy(nullptr) {}
    // Drops the object's own reference to its twin and nothing else: the owners release the
    // twin through destroyPyObject first.
    virtual ~PyBase() {}
    PyBase(const PyBase&) = delete;
    PyBase& operator=(const PyBase&) = delete;

    // Imports moduleName, makes an instance of its className and binds that instance's proxy
    // to this object. Raises a script error (boost::python::error_already_set) when the
    // import or the script constructor fails, or when the instance holds no TProxy (its
    // class must derive from the proxy class and run the base constructor). An earlier twin
    // is released first so that no stale proxy stays bound to this object.
    void createPyObject(const char* moduleName, const char* className) {
        destroyPyObject();
        boost::python::object module = loadedModule(moduleName);
        const boost::python::object type(
            boost::python::handle<>(PyObject_GetAttr(module.ptr(), scriptName(className))));
        mObject = callAnswer(PyObject_CallNoArgs(type.ptr()));
        TProxy* proxy = boost::python::extract<TProxy*>(mObject);
        if (proxy == nullptr) {
            PyErr_SetString(PyExc_TypeError, "script twin holds no proxy");
            boost::python::throw_error_already_set();
        }
        mProxy = proxy;
        mProxy->mBaseObj = static_cast<T*>(this);
        mProxy->mIsValid = true;
    }

    // createPyObject that never raises: false, with the script error printed, when the twin
    // cannot be made; false without touching the interpreter when it is not running.
    bool tryCreatePyObject(const char* moduleName, const char* className) {
        if (!Py_IsInitialized()) {
            return false;
        }
        try {
            createPyObject(moduleName, className);
            return true;
        } catch (const boost::python::error_already_set&) {
            reportScriptError(__FILE__, __LINE__);
            mObject = boost::python::object();
            return false;
        }
    }

    // Unbinds the proxy and drops the twin. Scripts that still hold the twin keep an
    // unbound proxy whose methods change nothing. A second call does nothing.
    void destroyPyObject() {
        if (mProxy == nullptr) {
            return;
        }
        mProxy->mBaseObj = nullptr;
        mProxy->mIsValid = false;
        mProxy = nullptr;
        mObject = boost::python::object();
    }

    // The object lets go of its own reference: the scripts' references alone keep the twin
    // (and through its proxy's destructor, for roles, items and pets, the object) alive.
    void step_1() { mObject = boost::python::object(); }

    // The object holds its twin again. The caller passes the twin it got from the scripts.
    void step_2(const boost::python::object& twin) { mObject = twin; }

    // The value passed to scripts for this object (None when it has no twin).
    boost::python::object& getPyObject() { return mObject; }

    TProxy* getProxy() const { return mProxy; }
    bool hasPyObject() const { return mProxy != nullptr; }

protected:
    // The save step: appends the pickle of the twin's "onSave" result at buffer + length and
    // advances length. capacity is the buffer's whole size in bytes; owner names the object
    // in the log (for example its UUID). False (with nothing
    // written and length unchanged) on a script error or when the pickle does not fit.
    bool savePyState(char* buffer, Int32& length, Int32 capacity, const char* owner) {
        if (!Py_IsInitialized()) {
            stateLogger().error("Saving the script state of %s without scripts.", owner);
            return false;
        }
        try {
            boost::python::object state = callScriptMethod(mObject, "onSave");
            boost::python::object bytes = pickleDump(state);
            char* data = nullptr;
            Py_ssize_t size = 0;
            if (PyBytes_AsStringAndSize(bytes.ptr(), &data, &size) != 0) {
                boost::python::throw_error_already_set();
            }
            if (buffer == nullptr || length < 0 || capacity < length ||
                static_cast<Py_ssize_t>(capacity - length) < size) {
                stateLogger().error("Script state of %s does not fit: %ld bytes, %d left.", owner,
                                    static_cast<long>(size),
                                    capacity > length ? capacity - length : 0);
                return false;
            }
            if (size > 0) {
                std::memcpy(buffer + length, data, static_cast<size_t>(size));
            }
            length += static_cast<Int32>(size);
            return true;
        } catch (const boost::python::error_already_set&) {
            reportScriptError(__FILE__, __LINE__);
            stateLogger().error("Saving the script state of %s failed.", owner);
            return false;
        }
    }

    // The load step: hands the unpickled bytes to the twin's "onLoad". False on a script
    // error (unreadable or empty bytes, an error in "onLoad"); the twin then keeps the state
    // its constructor gave it.
    bool loadPyState(const char* data, Int32 length) {
        if (!Py_IsInitialized()) {
            return false;
        }
        try {
            boost::python::object state = pickleLoad(data, length);
            callScriptMethod(mObject, "onLoad", state);
            return true;
        } catch (const boost::python::error_already_set&) {
            reportScriptError(__FILE__, __LINE__);
            return false;
        }
    }

private:
    static ConsoleLogger& stateLogger() {
        static ConsoleLogger logger("PyProxy");
        return logger;
    }

    // Main thread (or a GM handler under the script lock) only
    TProxy* mProxy;
    boost::python::object mObject;
};

}  // namespace Engine
