#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Projects/Gatehost/AuthSystemHandler.h"

// Base of the verifiers that ask a channel's web service. It owns the receive buffer and
// makes one HTTP transfer per call with a new easy handle; a derived verifier builds its
// request, calls one of the transfer operations and reads the reply.
// Threads: startBase runs on the main thread, transfers on the owning worker's thread.
// Process-wide HTTP initialisation (curl_global_init) is done once in main.
class HttpAuthSystemHandler : public AuthSystemHandler {
public:
    static constexpr int RecvBufferSize = 1048576;
    // Limits of one transfer, so that a service that never answers cannot hold a worker.
    static constexpr long kConnectTimeoutSeconds = 5;
    static constexpr long kTransferTimeoutSeconds = 15;

    // The write callback of every transfer; userdata is the verifier. Appends to mBuffer;
    // a reply that would not fit ends the transfer as failed.
    static size_t onRecvData(void* data, size_t size, size_t nmemb, void* userdata);

    using FormFields = std::vector<std::pair<std::string, std::string>>;

protected:
    explicit HttpAuthSystemHandler(const char* loggerName);

    // Stores the URL and debug flag; derived startups call it before reading their options.
    void startBase(const char* verifyUrl, bool isDebug);

    // Each returns true when the transfer completed (whatever the status or body) with the
    // body in reply, and false when it failed (the worker then tries the code again).
    [[nodiscard]] bool httpGet(const std::string& url, std::string& reply);
    // POST of body as it is; headers are whole "Name: value" lines.
    [[nodiscard]] bool httpPost(const std::string& url, const std::string& body, std::string& reply,
                                const std::vector<std::string>& headers = {});
    // multipart/form-data POST of the fields, in order.
    [[nodiscard]] bool httpPostForm(const std::string& url, const FormFields& fields,
                                    std::string& reply);

    // Percent-encodes text for a query string or a form body (RFC 3986 unreserved kept).
    static std::string urlEncode(const std::string& text);

    // Set at start-up
    std::string mVerifyUrl;
    bool mIsDebug = false;

    // Worker thread only
    std::unique_ptr<char[]> mBuffer;  // RecvBufferSize bytes: the reply of the current call
    int mOffset = 0;                  // bytes of the reply in mBuffer
    bool mOverflow = false;           // the current reply did not fit mBuffer
    Engine::ConsoleLogger mLogger;

private:
    // Runs a prepared transfer on handle (a CURL*) and collects the reply.
    bool perform(void* handle, std::string& reply);
};
