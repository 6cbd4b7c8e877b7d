#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

// One file part of a multipart form POST.
struct FormFileElement {
    std::string field_name;          // form field of the file part
    std::string file_full_name;      // path of the file to send
    std::string file_name_for_peer;  // file name announced to the peer
};

// Request parameters encoded as they are added: name=value pairs joined by "&", values
// percent-encoded up to their first NUL, names written as they are. Pairs added in name
// order read as HttpRequestHelper::EncodeParams writes the map of the same pairs.
class HttpForm {
public:
    HttpForm() = default;
    // The pairs of params, in its (name) order.
    explicit HttpForm(const std::map<std::string, std::string>& params);

    HttpForm& add(std::string_view name, const char* value);
    HttpForm& add(std::string_view name, const std::string& value) {
        return add(name, value.c_str());
    }
    HttpForm& add(std::string_view name, long long value);

    const std::string& encoded() const { return mEncoded; }
    std::string take() { return std::move(mEncoded); }

private:
    std::string mEncoded;
};

// Blocking HTTP requests over libcurl's easy interface. One object serves one thread and
// keeps one handle for all its requests, so a GET goes over the connection an earlier request
// left open to the same peer; a POST always opens a connection of its own and closes it, so
// that libcurl never sends it again over a connection the peer had dropped. Objects on
// different threads share no libcurl state.
//
// The request operations return 0 when the peer answered 200, the HTTP status when it
// answered anything else, libcurl's error code when the transfer failed, and kInitFailed
// when no handle could be made; GetErrMsg() then describes the failure.
//
// TLS peers are always verified (peer certificate and host name), against the CA file set
// with SetCaFile or else the system's trust store.
class HttpRequestHelper {
public:
    static constexpr int kInitFailed = -1;
    static constexpr std::size_t kErrMsgSize = 512;

    // Initialises libcurl once per process. Call before the first request of any thread;
    // later calls do nothing. Thread safe.
    static void GlobalInit();

    HttpRequestHelper();
    ~HttpRequestHelper();
    HttpRequestHelper(const HttpRequestHelper&) = delete;
    HttpRequestHelper& operator=(const HttpRequestHelper&) = delete;

    // GET url + "?" + EncodeParams(params); "?" is appended even without parameters.
    // timeout is in seconds and bounds connecting and the whole transfer alike.
    int GetHttpRequest(const std::string& url, const std::map<std::string, std::string>& params,
                       float timeout, std::string& response);
    // Form POST of EncodeParams(params) to url (application/x-www-form-urlencoded).
    int PostHttpRequest(const std::string& url, const std::map<std::string, std::string>& params,
                        float timeout, std::string& response);
    int PostHttpRequest(const std::string& url,
                        const std::multimap<std::string, std::string>& params, float timeout,
                        std::string& response);
    // The same with the parameters already encoded (EncodeParams): the query of a GET, the
    // body of a form POST.
    int GetHttpRequestEncoded(const std::string& url, const std::string& query, float timeout,
                              std::string& response);
    int PostHttpRequestEncoded(const std::string& url, const std::string& body, float timeout,
                               std::string& response);
    // Multipart form POST with one file part and one part per parameter.
    int PostHttpRequestWithFile(const std::string& url,
                                const std::map<std::string, std::string>& params,
                                const FormFileElement& file, float timeout, std::string& response);

    // name=value pairs in the container's order joined by "&"; values are percent-encoded,
    // names are written as they are.
    static std::string EncodeParams(const std::map<std::string, std::string>& params);
    static std::string EncodeParams(const std::multimap<std::string, std::string>& params);

    // Text of the last failure (NUL-terminated, at most kErrMsgSize - 1 bytes).
    char* GetErrMsg();

    // Value of an extra "Host" header; empty sends none.
    void SetHost(const std::string& host);
    const std::string& GetHost() const;

    // PEM file of the certificate authorities that TLS peers are checked against; empty
    // uses the system's trust store. Verification itself cannot be turned off.
    void SetCaFile(const std::string& caFile);
    const std::string& GetCaFile() const;

    // Polled during a transfer (about once a second or more often); when it returns true
    // the transfer is abandoned with CURLE_ABORTED_BY_CALLBACK.
    void SetAbortCheck(std::function<bool()> abortCheck);

    // Closes the connections kept for later requests (the next request opens new ones).
    void CloseConnections();

    // Whether any byte of the last request reached the connection. A request that was
    // never sent can be repeated without the peer seeing it twice.
    bool WasLastRequestSent() const;

    // libcurl write callback: appends each received chunk to the std::string at userp.
    static std::size_t responesWriteCallback(char* data, std::size_t size, std::size_t nmemb,
                                             void* userp);

private:
    struct Transfer;  // what one request sends; defined with the implementation

    int perform(const Transfer& transfer, std::string& response);

    // Names as the rest of the system knows them.
    char m_szErrMsg[kErrMsgSize];
    std::string m_host;
    // Settings of this object
    std::string m_caFile;
    std::function<bool()> m_abortCheck;
    // Outcome of the last request
    bool m_requestSent = false;
    // The libcurl handle of this object's requests (a CURL*), made by the first request;
    // it holds the connections kept open.
    void* m_curl = nullptr;
};
