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

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

namespace Engine {

// Reports a caught script error the one way every catcher does: the interpreter's traceback
// of the pending error (which clears it), then "file_line" of the catching code without a
// line break. A script's SystemExit is reported like any other error: PyErr_Print would end
// the whole server on it, without the shutdown saves.
inline void reportScriptError(const char* file, int line) {
    if (PyErr_Occurred() != nullptr) {
        if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
            PyObject* type = nullptr;
            PyObject* value = nullptr;
            PyObject* traceback = nullptr;
            PyErr_Fetch(&type, &value, &traceback);
            PyErr_NormalizeException(&type, &value, &traceback);
            PyErr_Display(type, value, traceback);
            Py_XDECREF(type);
            Py_XDECREF(value);
            Py_XDECREF(traceback);
            PyErr_Clear();
        } else {
            PyErr_Print();
        }
    }
    std::printf("%s_%d", file, line);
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

// The pickle of a script value (protocol 2) as a script byte string. Raises a script error
// (boost::python::error_already_set) when the value cannot be pickled.
inline boost::python::object pickleDump(const boost::python::object& value) {
    static const int kPickleProtocol = 2;
    boost::python::object pickle = boost::python::import("pickle");
    return pickle.attr("dumps")(value, kPickleProtocol);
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
    boost::python::object pickle = boost::python::import("pickle");
    return pickle.attr("loads")(bytes);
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
        boost::python::object module = boost::python::import(moduleName);
        mObject = module.attr(className)();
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
            boost::python::object state = mObject.attr("onSave")();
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
            mObject.attr("onLoad")(state);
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
