/*
 * Sends single HEAD or GET requests, each on a fresh libcurl handle. Send fills a Transfer with
 * the answer being built and hands it to three static callbacks, which parse status and header
 * lines, pass body pieces to the caller's sink within the size limit, and report connect and read
 * events to the status handler. An error thrown inside a callback is stored in the Transfer while
 * the callback tells curl to stop, and Send rethrows it only after the handle is freed. Transport
 * failures instead come back as text in HttpAnswer::error.
 */
#include "update/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>

namespace velora::update {
namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// curl_global_init must run before any handle is made and not concurrently with itself; call_once
// runs it for the first client only.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string TooLargeText(std::int64_t limit) {
    return "the answer is larger than " + std::to_string(limit) + " bytes; refused";
}

std::string WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

// State of one Send shared with the callbacks through curl's opaque pointer; it lives on Send's
// stack, so it is valid only during curl_easy_perform.
struct HttpClient::Transfer {
    HttpClient* client = nullptr;
    const BodySink* sink = nullptr;
    HttpAnswer answer;
    std::int64_t max_body = 0;
    bool too_large = false;
    // An error thrown by the sink or the status handler, carried across curl.
    std::exception_ptr failure;

    void Report(SocketReason reason, const std::string& value) {
        if (client->status_handler_) client->status_handler_(reason, value);
    }
};

HttpClient::HttpClient(HttpLimits limits) : limits_(std::move(limits)) { InitialiseCurlOnce(); }

HttpClient::~HttpClient() = default;

void HttpClient::SetUserAgent(std::string user_agent) { user_agent_ = std::move(user_agent); }

void HttpClient::SetSocketStatusHandler(SocketStatusHandler handler) { status_handler_ = std::move(handler); }

// Called once curl has a connection and before the request is sent; returning
// CURL_PREREQFUNC_ABORT makes curl stop, and Send then rethrows the stored error.
int HttpClient::OnConnected(void* opaque, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(opaque);
    try {
        transfer->Report(SocketReason::kConnect, "");
    } catch (...) {
        transfer->failure = std::current_exception();
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

std::size_t HttpClient::OnHeader(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto* transfer = static_cast<Transfer*>(opaque);
    const std::size_t length = size * count;
    const std::string line = WithoutLineEnd(std::string_view(data, length));
    HttpAnswer& answer = transfer->answer;
    try {
        // For "HTTP/1.1 200 OK" the first space is at 8, atoi reads 200 from "200 OK", the next
        // space is at 12 and reason becomes "OK"; "HTTP/2 204" has no second space and leaves
        // reason empty.
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line: an interim answer's headers are forgotten.
            answer.received = true;
            answer.headers.clear();
            const std::size_t code_at = line.find(' ');
            if (code_at != std::string::npos) {
                answer.status = std::atoi(line.c_str() + code_at + 1);
                const std::size_t reason_at = line.find(' ', code_at + 1);
                answer.reason = reason_at == std::string::npos ? "" : line.substr(reason_at + 1);
            }
        } else if (!line.empty()) {
            answer.headers.push_back(line);
        }
        // Each header callback, status and blank lines included, reports its raw length with line
        // ends as bytes read.
        transfer->Report(SocketReason::kRead, std::to_string(length));
    } catch (...) {
        transfer->failure = std::current_exception();
        // Returning fewer bytes than given makes curl end the transfer with a write error; the
        // stored exception takes its place in Send.
        return 0;
    }
    return length;
}

std::size_t HttpClient::OnBody(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto* transfer = static_cast<Transfer*>(opaque);
    const std::size_t length = size * count;
    HttpAnswer& answer = transfer->answer;
    // Checked before the sink sees the piece, so no byte beyond max_body reaches it; with a 512
    // MiB limit, a piece that would bring the total one byte past it is refused whole, and the
    // flag later selects the too-large text.
    if (answer.body_size + static_cast<std::int64_t>(length) > transfer->max_body) {
        transfer->too_large = true;
        return 0;
    }
    try {
        // An empty sink is skipped, so the body is only counted.
        if (transfer->sink != nullptr && *transfer->sink) (*transfer->sink)(std::string_view(data, length));
        answer.body_size += static_cast<std::int64_t>(length);
        transfer->Report(SocketReason::kRead, std::to_string(length));
    } catch (...) {
        transfer->failure = std::current_exception();
        return 0;
    }
    return length;
}

HttpAnswer HttpClient::Send(std::string_view method, const std::string& url, const BodySink& body) {
    CurlHandle curl(curl_easy_init());
    // A handle that cannot be created is reported through error rather than thrown, with received
    // left false.
    if (!curl) {
        HttpAnswer failed;
        failed.error = "the HTTP client could not be created";
        return failed;
    }
    Transfer transfer;
    transfer.client = this;
    transfer.sink = &body;
    transfer.max_body = limits_.max_body_bytes;
    char error_text[CURL_ERROR_SIZE] = {};

    CURL* handle = curl.get();
    const bool head = method == "HEAD";
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which matters when the process has other
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is reported as its own status, never followed: the build
    // comes from the address the operator sees or from nowhere.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits_.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, limits_.ca_file.c_str());
    // An empty proxy string turns proxies off, including any named in the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits_.connect_timeout_seconds);
    // With LOW_SPEED_TIME below: fewer than 1 byte a second for the stall time aborts the
    // transfer.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits_.stall_timeout_seconds);
    if (!user_agent_.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent_.c_str());
    if (head) {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        // For GET, curl also refuses up front an answer announcing a larger size, as
        // CURLE_FILESIZE_EXCEEDED, which maps to the same text as the callback's refusal.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body_bytes));
    }
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &HttpClient::OnConnected);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpClient::OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    const CURLcode result = curl_easy_perform(handle);
    // The handle is freed before any rethrow, so an error from the sink or handler leaves no
    // connection open.
    curl.reset();
    if (transfer.failure) std::rethrow_exception(transfer.failure);

    HttpAnswer& answer = transfer.answer;
    if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        answer.error = TooLargeText(limits_.max_body_bytes);
    } else if (result != CURLE_OK) {
        // curl's detailed message is preferred over its short code text. The answer still carries
        // whatever status and headers arrived, so callers check received and status as well as
        // error.
        answer.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(result);
    }
    return answer;
}

}  // namespace velora::update
