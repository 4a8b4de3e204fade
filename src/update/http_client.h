#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velora::update {

// What the socket reports while a request runs: the connection was made, or
// bytes were read (the count as decimal text; answer headers count too).
enum class SocketReason { kConnect, kRead };
using SocketStatusHandler = std::function<void(SocketReason reason, const std::string& value)>;

// Receives the answer body in pieces as it arrives. Throwing ends the
// transfer; Send rethrows the error after the client has cleaned up.
using BodySink = std::function<void(std::string_view bytes)>;

// Bounds that keep a check from hanging or filling the disk.
struct HttpLimits {
    long connect_timeout_seconds = 20;
    // The transfer is abandoned after this many seconds below 1 byte a second.
    long stall_timeout_seconds = 30;
    // A larger answer body is refused.
    std::int64_t max_body_bytes = std::int64_t{512} * 1024 * 1024;
    // Certificate authorities to trust for https instead of the system's.
    std::string ca_file;
};

struct HttpAnswer {
    // A status line arrived.
    bool received = false;
    int status = 0;
    std::string reason;
    // The answer's header lines ("Name: value"), status line and blank line
    // left out.
    std::vector<std::string> headers;
    std::int64_t body_size = 0;
    // Why the exchange did not complete; empty when it did.
    std::string error;
};

// HTTP(S) over libcurl for the release check: http and https only, server
// certificates and names checked, no redirects followed, no proxy, HTTP/1.1.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void SetUserAgent(std::string user_agent);
    void SetSocketStatusHandler(SocketStatusHandler handler);

    // Sends `method` ("HEAD" or "GET") to `url` with no headers of earlier
    // requests. Without a sink the body is counted and dropped.
    HttpAnswer Send(std::string_view method, const std::string& url, const BodySink& body = {});

private:
    struct Transfer;
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* transfer);
    static int OnConnected(void* transfer, char*, char*, int, int);

    HttpLimits limits_;
    std::string user_agent_;
    SocketStatusHandler status_handler_;
};

}  // namespace velora::update
