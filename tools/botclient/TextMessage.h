#pragma once

#include <cstring>
#include <string>
#include <vector>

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

    // The values of a text message as read back (the name first): numbers in decimal, texts as
    // they are. Empty when the message does not read.
    static std::vector<std::string> values(const std::string& message) {
        std::vector<std::string> values;
        if (message.size() < 3 || message[0] != 8) return values;
        Engine::Int16 size = 0;
        std::memcpy(&size, message.data() + 1, sizeof(size));
        if (size < 0 || message.size() != 3u + static_cast<size_t>(size)) return {};
        size_t at = 3;
        while (at < message.size()) {
            const char tag = message[at++];
            if (tag == 0 && at + 4 <= message.size()) {
                Engine::Int32 value = 0;
                std::memcpy(&value, message.data() + at, sizeof(value));
                values.push_back(std::to_string(value));
                at += 4;
            } else if (tag == 1 && at + 4 <= message.size()) {
                float value = 0;
                std::memcpy(&value, message.data() + at, sizeof(value));
                values.push_back(std::to_string(value));
                at += 4;
            } else if (tag == 2 && at + 4 <= message.size()) {
                Engine::Int32 length = 0;
                std::memcpy(&length, message.data() + at, sizeof(length));
                at += 4;
                if (length < 0 || at + static_cast<size_t>(length) > message.size()) return {};
                values.push_back(message.substr(at, static_cast<size_t>(length)));
                at += static_cast<size_t>(length);
            } else {
                return {};
            }
        }
        return values;
    }

private:
    TextMessage& put(const void* value, size_t size) {
        mPayload.append(static_cast<const char*>(value), size);
        return *this;
    }
    std::string mPayload;
};
