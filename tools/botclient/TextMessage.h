#pragma once

#include <string>

#include "Engine/Types.h"

// A client script text message (8) written the way a game client writes it: the id, the
// Int16 payload size, then the values, each a tag byte (0 Int32, 1 float, 2 text with an
// Int32 length) and its bytes. The first value is the message's name.
class TextMessage {
public:
    explicit TextMessage(const std::string& name) { text(name); }
    TextMessage& integer(Engine::Int32 value) {
        mPayload += static_cast<char>(0);
        return put(&value, sizeof(value));
    }
    TextMessage& real(float value) {
        mPayload += static_cast<char>(1);
        return put(&value, sizeof(value));
    }
    TextMessage& text(const std::string& value) {
        mPayload += static_cast<char>(2);
        const Engine::Int32 length = static_cast<Engine::Int32>(value.size());
        put(&length, sizeof(length));
        mPayload += value;
        return *this;
    }
    // A value with an unknown tag.
    TextMessage& badTag() {
        mPayload += static_cast<char>(3);
        return *this;
    }
    std::string bytes() const {
        const Engine::Int16 size = static_cast<Engine::Int16>(mPayload.size());
        std::string out(1, static_cast<char>(8));
        out.append(reinterpret_cast<const char*>(&size), sizeof(size));
        return out + mPayload;
    }

private:
    TextMessage& put(const void* value, size_t size) {
        mPayload.append(static_cast<const char*>(value), size);
        return *this;
    }
    std::string mPayload;
};
