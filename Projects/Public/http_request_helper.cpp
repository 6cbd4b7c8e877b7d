/*
 * Runs blocking HTTP requests on one libcurl handle kept per object. The public request calls
 * gather their input into a Transfer and pass it to perform, which sets the options, runs the
 * transfer and turns the outcome into a return code, with a text in m_szErrMsg on failure. Host,
 * CA file and abort check stay in the object and are applied anew by each perform, because the
 * handle's options are reset when it ends. Small guard objects do that clean-up, and the order in
 * which they are constructed matters.
 */
#include "Projects/Public/http_request_helper.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "Projects/Public/uri_new.h"

namespace {

constexpr long kMsPerSecond = 1000;
constexpr long kHttpOk = 200;
constexpr long kVerifyHostName = 2;  // libcurl: the certificate must match the host name

// Clears the options of a kept handle when the request function ends, before the header
// list, form and error buffer they point to are gone; the connections stay open.
class StOptionsReset {
public:
    explicit StOptionsReset(CURL* curl) : mCurl(curl) {}
    ~StOptionsReset() { curl_easy_reset(mCurl); }
    StOptionsReset(const StOptionsReset&) = delete;
    StOptionsReset& operator=(const StOptionsReset&) = delete;

private:
    CURL* mCurl;
};

// Release the libcurl objects of one request when the request function ends.
class StSlistFree {
public:
    // Holds a reference to the caller's pointer, not a copy: curl_slist_append returns the list
    // head, which is still null when the guard is made, and the destructor must see the final
    // value.
    explicit StSlistFree(curl_slist*& list) : mList(list) {}
    ~StSlistFree() {
        if (mList) curl_slist_free_all(mList);
    }
    StSlistFree(const StSlistFree&) = delete;
    StSlistFree& operator=(const StSlistFree&) = delete;

private:
    curl_slist*& mList;
};

class StHttpPostFree {
public:
    explicit StHttpPostFree(curl_mime* form) : mForm(form) {}
    ~StHttpPostFree() {
        if (mForm) curl_mime_free(mForm);
    }
    StHttpPostFree(const StHttpPostFree&) = delete;
    StHttpPostFree& operator=(const StHttpPostFree&) = delete;

private:
    curl_mime* mForm;
};

// Serves map and multimap alike. Pairs follow the container's order, and equal names in a multimap
// each get their own pair.
template <typename Pairs>
void addPairs(HttpForm& form, const Pairs& params) {
    for (const auto& pair : params) form.add(pair.first, pair.second);
}

}  // namespace

HttpForm::HttpForm(const std::map<std::string, std::string>& params) { addPairs(*this, params); }

// The separator depends on whether text is already there, so the first pair gets none: adding a
// with "1" and then b with "x y" gives a=1&b=x%20y. A null value leaves just "name=".
HttpForm& HttpForm::add(std::string_view name, const char* value) {
    if (!mEncoded.empty()) mEncoded += '&';
    mEncoded += name;
    mEncoded += '=';
    WebCharacter_NEW::appendURIValue(value, mEncoded);
    return *this;
}

HttpForm& HttpForm::add(std::string_view name, long long value) {
    // std::to_string gives a std::string, so this picks the string overload and does not call
    // itself. Digits and a minus sign pass the encoding unchanged.
    return add(name, std::to_string(value));
}

// The pointers borrow the arguments of the public call that fills this in. That is enough because
// perform blocks and keeps none of them after it returns.
struct HttpRequestHelper::Transfer {
    enum Kind { kGet, kPostForm, kPostMultipart };

    Kind kind = kGet;
    std::string url;                         // the URL as requested (a GET carries its query)
    const std::string* reportUrl = nullptr;  // the URL named in failure texts
    std::string body;                        // form body of a PostForm
    const std::map<std::string, std::string>* parts = nullptr;  // PostMultipart only
    const FormFileElement* file = nullptr;                      // PostMultipart only
    float timeout = 0;                                          // seconds
};

namespace {

int abortCheckCallback(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* check = static_cast<const std::function<bool()>*>(clientp);
    // A non-zero result tells libcurl to stop the transfer.
    return (*check)() ? 1 : 0;
}

}  // namespace

void HttpRequestHelper::GlobalInit() {
    static std::once_flag once;
    // curl_global_init has to run before other libcurl use. The constructor comes through here
    // too, and call_once makes threads that arrive together wait until the first has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

HttpRequestHelper::HttpRequestHelper() : m_szErrMsg{} { GlobalInit(); }

HttpRequestHelper::~HttpRequestHelper() { CloseConnections(); }

void HttpRequestHelper::CloseConnections() {
    if (m_curl != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_curl));
    // The null pointer makes the next perform create a new handle and lets a repeated call, such
    // as the destructor's, do nothing.
    m_curl = nullptr;
}

int HttpRequestHelper::GetHttpRequest(const std::string& url,
                                      const std::map<std::string, std::string>& params,
                                      float timeout, std::string& response) {
    return GetHttpRequestEncoded(url, EncodeParams(params), timeout, response);
}

int HttpRequestHelper::GetHttpRequestEncoded(const std::string& url, const std::string& query,
                                             float timeout, std::string& response) {
    Transfer t;
    t.kind = Transfer::kGet;
    t.url.reserve(url.size() + 1 + query.size());
    t.url.append(url).append(1, '?').append(query);
    // Failure texts name the URL without the query, so parameter values stay out of them.
    t.reportUrl = &url;
    t.timeout = timeout;
    return perform(t, response);
}

int HttpRequestHelper::PostHttpRequest(const std::string& url,
                                       const std::map<std::string, std::string>& params,
                                       float timeout, std::string& response) {
    // Copying into a multimap keeps the name order, so the body is the same as the map would
    // encode to.
    std::multimap<std::string, std::string> pairs(params.begin(), params.end());
    return PostHttpRequest(url, pairs, timeout, response);
}

int HttpRequestHelper::PostHttpRequest(const std::string& url,
                                       const std::multimap<std::string, std::string>& params,
                                       float timeout, std::string& response) {
    return PostHttpRequestEncoded(url, EncodeParams(params), timeout, response);
}

int HttpRequestHelper::PostHttpRequestEncoded(const std::string& url, const std::string& body,
                                              float timeout, std::string& response) {
    Transfer t;
    t.kind = Transfer::kPostForm;
    t.url = url;
    t.reportUrl = &url;
    t.body = body;
    t.timeout = timeout;
    return perform(t, response);
}

int HttpRequestHelper::PostHttpRequestWithFile(const std::string& url,
                                               const std::map<std::string, std::string>& params,
                                               const FormFileElement& file, float timeout,
                                               std::string& response) {
    Transfer t;
    t.kind = Transfer::kPostMultipart;
    t.url = url;
    t.reportUrl = &url;
    t.parts = &params;
    t.file = &file;
    t.timeout = timeout;
    return perform(t, response);
}

int HttpRequestHelper::perform(const Transfer& t, std::string& response) {
    // Cleared first, so that a failure to create the handle does not report the state of the
    // request before.
    m_requestSent = false;
    if (m_curl == nullptr) m_curl = curl_easy_init();
    CURL* curl = static_cast<CURL*>(m_curl);
    if (curl == nullptr) {
        std::snprintf(m_szErrMsg, sizeof(m_szErrMsg), "curl_easy_init() failed");
        return kInitFailed;
    }

    curl_slist* headers = nullptr;
    StSlistFree headersGuard(headers);
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    if (!m_host.empty()) {
        std::string hostHeader = "Host: " + m_host;
        // curl_slist_append copies the text, so hostHeader may end with this block.
        headers = curl_slist_append(headers, hostHeader.c_str());
    }

    char curlError[CURL_ERROR_SIZE] = {};
    // Seconds become whole milliseconds, the fraction cut off: 2.5 gives 2500. A result of 0 means
    // no limit on the transfer to libcurl.
    const long timeoutMs = static_cast<long>(t.timeout * kMsPerSecond);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps libcurl from using signals for its timeouts, which would act on the whole process
    // while other threads run.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpRequestHelper::responesWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, kVerifyHostName);
    if (!m_caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
    if (m_abortCheck) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abortCheckCallback);
        // libcurl gets the address of the member, so the function object must stay in place until
        // the transfer ends.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abortCheck);
        // Progress callbacks are off by default, and without this line the abort check would not
        // be called.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    if (t.kind != Transfer::kGet) {
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }

    curl_mime* form = nullptr;
    if (t.kind == Transfer::kPostForm) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size makes libcurl take the length from here instead of looking for a NUL.
        // The body itself is not copied by CURLOPT_POSTFIELDS; it lives in the Transfer, which
        // outlasts the call.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body.c_str());
    } else if (t.kind == Transfer::kPostMultipart) {
        form = curl_mime_init(curl);
        curl_mimepart* filePart = curl_mime_addpart(form);
        curl_mime_name(filePart, t.file->field_name.c_str());
        curl_mime_filedata(filePart, t.file->file_full_name.c_str());
        // Must follow curl_mime_filedata, which sets the announced name to the base name of the
        // local path.
        curl_mime_filename(filePart, t.file->file_name_for_peer.c_str());
        for (const auto& pair : *t.parts) {
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, pair.first.c_str());
            // The length is passed along, so a value with NUL bytes is sent whole here, unlike in
            // the encoded forms, which stop at the first NUL.
            curl_mime_data(part, pair.second.c_str(), pair.second.size());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    }
    StHttpPostFree formGuard(form);
    // Declared last and so destroyed first: the handle forgets its pointers to form, headers and
    // curlError before those are released.
    StOptionsReset optionsGuard(curl);

    CURLcode code = curl_easy_perform(curl);
    long requestSize = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize);
    // Set before the result is looked at, so that a failed transfer also tells whether its request
    // went out.
    m_requestSent = requestSize > 0;
    if (code != CURLE_OK) {
        // libcurl does not fill the error buffer for every failure; the general text of the code
        // stands in when it is empty.
        const char* reason = curlError[0] != '\0' ? curlError : curl_easy_strerror(code);
        if (t.kind == Transfer::kPostMultipart) {
            std::snprintf(m_szErrMsg, sizeof(m_szErrMsg),
                          "Failed to get '%s' curl errcode:%d, errmsg:[%s]\n", t.reportUrl->c_str(),
                          static_cast<int>(code), reason);
        } else {
            std::snprintf(m_szErrMsg, sizeof(m_szErrMsg), "Failed to get '%s' [%s]\n",
                          t.reportUrl->c_str(), reason);
        }
        return static_cast<int>(code);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Only 200 counts as success. A 204 or a 302 is returned as that number with a failure text,
    // and response still holds whatever body arrived.
    if (status != kHttpOk) {
        std::snprintf(m_szErrMsg, sizeof(m_szErrMsg),
                      "succ to get '%s',but response http_code[%d]\n", t.reportUrl->c_str(),
                      static_cast<int>(status));
        return static_cast<int>(status);
    }
    // The error text is not cleared on success, so GetErrMsg may still show an older failure; the
    // return code decides.
    return 0;
}

std::string HttpRequestHelper::EncodeParams(const std::map<std::string, std::string>& params) {
    return HttpForm(params).take();
}

std::string HttpRequestHelper::EncodeParams(const std::multimap<std::string, std::string>& params) {
    HttpForm form;
    addPairs(form, params);
    return form.take();
}

char* HttpRequestHelper::GetErrMsg() { return m_szErrMsg; }

void HttpRequestHelper::SetHost(const std::string& host) { m_host = host; }

const std::string& HttpRequestHelper::GetHost() const { return m_host; }

void HttpRequestHelper::SetCaFile(const std::string& caFile) { m_caFile = caFile; }

const std::string& HttpRequestHelper::GetCaFile() const { return m_caFile; }

void HttpRequestHelper::SetAbortCheck(std::function<bool()> abortCheck) {
    m_abortCheck = std::move(abortCheck);
}

bool HttpRequestHelper::WasLastRequestSent() const { return m_requestSent; }

std::size_t HttpRequestHelper::responesWriteCallback(char* data, std::size_t size,
                                                     std::size_t nmemb, void* userp) {
    std::size_t bytes = size * nmemb;
    // Chunks go behind what the string already holds. perform does not empty it, so a caller
    // reusing a response string clears it first.
    static_cast<std::string*>(userp)->append(data, bytes);
    // Returning any other count would make libcurl end the transfer with a write error.
    return bytes;
}
