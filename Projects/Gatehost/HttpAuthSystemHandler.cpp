/*
 * Runs blocking libcurl transfers and gathers each reply in one buffer that is reused from call to
 * call. httpGet, httpPost and httpPostForm prepare an easy handle and pass it to perform, during
 * which libcurl calls onRecvData for the arriving body. The buffer, its offset and the overflow
 * flag are shared through the handler, so one handler can run only one transfer at a time.
 */
#include "Projects/Gatehost/HttpAuthSystemHandler.h"

#include <curl/curl.h>

#include <cstring>

namespace {

// Frees what one transfer allocated, whichever way it ends.
struct TransferResources {
    CURL* mCurl = nullptr;
    curl_slist* mHeaders = nullptr;
    curl_mime* mMime = nullptr;
    // libcurl does not copy the header list or the form, so both must live until the transfer has
    // ended. Members not yet created are null, which lets a half-prepared request return early.
    ~TransferResources() {
        if (mMime) curl_mime_free(mMime);
        if (mHeaders) curl_slist_free_all(mHeaders);
        if (mCurl) curl_easy_cleanup(mCurl);
    }
};

void setCommonOptions(CURL* curl, const std::string& url, HttpAuthSystemHandler* handler) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpAuthSystemHandler::onRecvData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, handler);
    // Workers run transfers in parallel: no signals for time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl_easy_setopt is variadic and reads a long for these options, so the constants must keep
    // that type.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, HttpAuthSystemHandler::kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, HttpAuthSystemHandler::kTransferTimeoutSeconds);
}

}  // namespace

HttpAuthSystemHandler::HttpAuthSystemHandler(const char* loggerName)
    : mBuffer(new char[RecvBufferSize]), mLogger(loggerName) {}

void HttpAuthSystemHandler::startBase(const char* verifyUrl, bool isDebug) {
    mVerifyUrl = verifyUrl ? verifyUrl : "";
    mIsDebug = isDebug;
}

size_t HttpAuthSystemHandler::onRecvData(void* data, size_t size, size_t nmemb, void* userdata) {
    if (!userdata) return 0;
    auto* handler = static_cast<HttpAuthSystemHandler*>(userdata);
    const size_t count = size * nmemb;
    // Comparing with the space left keeps mOffset within 0 to RecvBufferSize. At offset 1048000 a
    // piece of 576 bytes still fits, and one of 577 is rejected whole.
    if (count > static_cast<size_t>(RecvBufferSize - handler->mOffset)) {
        // Returning less than given ends the transfer as failed.
        handler->mOverflow = true;
        return 0;
    }
    std::memcpy(handler->mBuffer.get() + handler->mOffset, data, count);
    handler->mOffset += static_cast<int>(count);
    return count;
}

bool HttpAuthSystemHandler::perform(void* handle, std::string& reply) {
    // Both members must be reset before the transfer, or this reply would be appended to leftovers
    // of an earlier one.
    mOffset = 0;
    mOverflow = false;
    const CURLcode code = curl_easy_perform(static_cast<CURL*>(handle));
    // The length is given because the buffer has no terminator and the body may contain zero
    // bytes.
    reply.assign(mBuffer.get(), mOffset);
    mOffset = 0;
    if (code != CURLE_OK) {
        if (mOverflow)
            mLogger.error("Reply larger than %d bytes from the verify service.", RecvBufferSize);
        else
            mLogger.error("Transfer to the verify service failed: %s", curl_easy_strerror(code));
        // A failed transfer may have delivered part of a body; clearing it keeps the caller from
        // reading a fragment.
        reply.clear();
        return false;
    }
    return true;
}

bool HttpAuthSystemHandler::httpGet(const std::string& url, std::string& reply) {
    TransferResources res;
    res.mCurl = curl_easy_init();
    if (!res.mCurl) return false;
    setCommonOptions(res.mCurl, url, this);
    curl_easy_setopt(res.mCurl, CURLOPT_HTTPGET, 1L);
    return perform(res.mCurl, reply);
}

bool HttpAuthSystemHandler::httpPost(const std::string& url, const std::string& body,
                                     std::string& reply, const std::vector<std::string>& headers) {
    TransferResources res;
    res.mCurl = curl_easy_init();
    if (!res.mCurl) return false;
    setCommonOptions(res.mCurl, url, this);
    for (const std::string& header : headers) {
        // On failure curl_slist_append returns null and leaves the old list intact, so the result
        // goes into a separate variable first; otherwise the list could no longer be freed.
        curl_slist* grown = curl_slist_append(res.mHeaders, header.c_str());
        if (!grown) return false;
        res.mHeaders = grown;
    }
    if (res.mHeaders) curl_easy_setopt(res.mCurl, CURLOPT_HTTPHEADER, res.mHeaders);
    curl_easy_setopt(res.mCurl, CURLOPT_POST, 1L);
    // The size must be set before the body: CURLOPT_COPYPOSTFIELDS copies that many bytes, and
    // without it would stop at the first zero byte.
    curl_easy_setopt(res.mCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(res.mCurl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    return perform(res.mCurl, reply);
}

bool HttpAuthSystemHandler::httpPostForm(const std::string& url, const FormFields& fields,
                                         std::string& reply) {
    TransferResources res;
    res.mCurl = curl_easy_init();
    if (!res.mCurl) return false;
    setCommonOptions(res.mCurl, url, this);
    res.mMime = curl_mime_init(res.mCurl);
    if (!res.mMime) return false;
    for (const auto& field : fields) {
        curl_mimepart* part = curl_mime_addpart(res.mMime);
        if (!part) return false;
        curl_mime_name(part, field.first.c_str());
        // libcurl copies name and data, and the explicit size lets a value contain zero bytes.
        curl_mime_data(part, field.second.data(), field.second.size());
    }
    curl_easy_setopt(res.mCurl, CURLOPT_MIMEPOST, res.mMime);
    return perform(res.mCurl, reply);
}

std::string HttpAuthSystemHandler::urlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The unsigned type matters: a negative char from a UTF-8 byte would index outside kHex.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half comes first: "/" is 0x2F, so 2 and 15 give "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}
