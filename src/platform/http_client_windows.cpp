// The release check's HTTP client on Windows: WinHTTP, with the system's TLS
// and certificate store, and the POSIX client's limits (no redirects, no
// proxy, the body size limit, the connect and stall time-outs).
// HttpLimits::ca_file is not used: Windows trusts its own store.

#include <windows.h>
// winhttp.h needs the types of windows.h first.
#include <winhttp.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "update/http_client.h"

namespace velora::update {
namespace {

// Owns a WinHTTP handle. Session, connection and request are declared in that order in Send, so
// they close in reverse: request first, session last.
struct InternetClose {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetClose>;

// Two-pass conversion: the first call measures the wide characters needed and the second fills
// them in. Empty text returns early because a zero length would make the sizing call return 0.
std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The same two-pass conversion as Wide, from UTF-16 back to UTF-8.
std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

// WSAETIMEDOUT, which Wine's WinHTTP reports for a receive time-out.
constexpr DWORD kSocketTimedOut = 10060;

// Only the listed WinHTTP codes get a specific reason; any other gets the generic one. The numeric
// code is always appended, as in "the operation timed out (WinHTTP error N)".
std::string ErrorText(DWORD error) {
    std::string reason;
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT:
        case kSocketTimedOut:
            reason = "the operation timed out";
            break;
        case ERROR_WINHTTP_CANNOT_CONNECT:
            reason = "could not connect to the server";
            break;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            reason = "could not resolve the host name";
            break;
        case ERROR_WINHTTP_SECURE_FAILURE:
            reason = "the server's certificate or TLS connection was refused";
            break;
        case ERROR_WINHTTP_CONNECTION_ERROR:
            reason = "the connection was reset or closed";
            break;
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            reason = "the address is not an http or https URL";
            break;
        default:
            reason = "the request failed";
    }
    return reason + " (WinHTTP error " + std::to_string(error) + ")";
}

// For example, a limit of 1048576 gives "the answer is larger than 1048576 bytes; refused".
std::string TooLargeText(std::int64_t limit) {
    return "the answer is larger than " + std::to_string(limit) + " bytes; refused";
}

// A header of the answer as text, or empty when it is missing.
std::wstring QueryText(HINTERNET request, DWORD query) {
    // A call with no buffer asks for the size in bytes. It fails with ERROR_INSUFFICIENT_BUFFER
    // when the header exists; any other outcome, such as a missing header, yields empty text.
    DWORD size = 0;
    WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    // On success, size holds the bytes written without the terminating null, so the resize drops
    // the unused last slot.
    text.resize(size / sizeof(wchar_t));
    return text;
}

// The answer's header lines without the status line and the blank end.
std::vector<std::string> HeaderLines(const std::wstring& raw) {
    std::vector<std::string> lines;
    // The first CRLF ends the status line, and each step takes the text up to the next CRLF. For
    // "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", the steps give "A: b", then an empty line (skipped), then
    // an empty tail (skipped), so one line results.
    std::size_t start = raw.find(L"\r\n");
    while (start != std::wstring::npos) {
        start += 2;
        const std::size_t end = raw.find(L"\r\n", start);
        const std::wstring line = raw.substr(start, end == std::wstring::npos ? end : end - start);
        if (!line.empty()) lines.push_back(Utf8(line));
        start = end;
    }
    return lines;
}

// The parts of an http or https address that WinHttpConnect and WinHttpOpenRequest need, with the
// query kept at the end of path.
struct Url {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
};

bool CrackUrl(const std::string& text, Url& url) {
    std::wstring wide = Wide(text);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 ask WinHttpCrackUrl to point into wide instead of copying. The part pointers
    // are therefore valid only while wide lives, and they are copied into url before it goes.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        static_cast<DWORD>(-1);
    if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return false;
    // Any scheme other than http or https, such as ftp, is rejected here.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    url.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    url.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    url.port = parts.nPort;
    url.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    url.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (url.path.empty()) url.path = L"/";
    return !url.host.empty();
}

// Zero or negative seconds give 0, which WinHttpSetTimeouts takes as no time-out.
int Milliseconds(long seconds) { return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000); }

}  // namespace

// Has no state on this side; all of a request's handles live inside Send.
struct HttpClient::Transfer {};

HttpClient::HttpClient(HttpLimits limits) : limits_(std::move(limits)) {}

HttpClient::~HttpClient() = default;

void HttpClient::SetUserAgent(std::string user_agent) { user_agent_ = std::move(user_agent); }

void HttpClient::SetSocketStatusHandler(SocketStatusHandler handler) { status_handler_ = std::move(handler); }

// Parses the URL, opens a session without proxy, sets time-outs, connects, opens the request with
// redirects turned off, sends, waits for the head, reads headers, then streams the body to the
// sink under the size limit. Any failure returns the answer with error set and whatever was filled
// in so far.
HttpAnswer HttpClient::Send(std::string_view method, const std::string& url_text, const BodySink& body) {
    HttpAnswer answer;
    // Records the reason text for a code and yields the answer built so far, for a direct return.
    const auto failed = [&answer](DWORD error) {
        answer.error = ErrorText(error);
        return answer;
    };
    const auto report = [this](SocketReason reason, const std::string& value) {
        if (status_handler_) status_handler_(reason, value);
    };
    Url url;
    // An unparsable or non-http(s) address is reported with the unrecognized-scheme text.
    if (!CrackUrl(url_text, url)) return failed(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);

    // When no user agent has been set, "velora-exporter" is sent.
    const std::wstring agent = Wide(user_agent_.empty() ? "velora-exporter" : user_agent_);
    const Internet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed(GetLastError());
    // The stall time-out bounds each wait for data, as close as WinHTTP gets
    // to "below 1 byte a second for that long".
    const int connect_ms = Milliseconds(limits_.connect_timeout_seconds);
    const int stall_ms = Milliseconds(limits_.stall_timeout_seconds);
    WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, stall_ms, stall_ms);

    const Internet connection(WinHttpConnect(session.get(), url.host.c_str(), url.port, 0));
    if (!connection) return failed(GetLastError());
    const std::wstring verb = Wide(method);
    const Internet request(WinHttpOpenRequest(connection.get(), verb.c_str(), url.path.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              url.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return failed(GetLastError());
    // Wine and older Windows keep the wait for the answer's head apart.
    WinHttpSetTimeouts(request.get(), connect_ms, connect_ms, stall_ms, stall_ms);
    DWORD head_wait = static_cast<DWORD>(stall_ms);
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_wait, sizeof head_wait);
    // A redirect is reported as its own status, never followed.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);

    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0))
        return failed(GetLastError());
    report(SocketReason::kConnect, "");
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return failed(GetLastError());

    const std::wstring raw_headers = QueryText(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF);
    // Set once the head has arrived, so a later body failure still comes with the server's status
    // and headers.
    answer.received = true;
    // atoi yields 0 when the status code header is missing.
    answer.status = std::atoi(Utf8(QueryText(request.get(), WINHTTP_QUERY_STATUS_CODE)).c_str());
    answer.reason = Utf8(QueryText(request.get(), WINHTTP_QUERY_STATUS_TEXT));
    answer.headers = HeaderLines(raw_headers);
    // The head's UTF-8 byte count is reported as a read, before any body chunk.
    report(SocketReason::kRead, std::to_string(Utf8(raw_headers).size()));
    // A HEAD answer has no body, so the sink is never called.
    if (method == "HEAD") return answer;

    const std::string length = Utf8(QueryText(request.get(), WINHTTP_QUERY_CONTENT_LENGTH));
    // A declared length over the limit is refused before any body is read. Without a declared
    // length, only the running count below applies.
    if (!length.empty() && std::strtoll(length.c_str(), nullptr, 10) > limits_.max_body_bytes) {
        answer.error = TooLargeText(limits_.max_body_bytes);
        return answer;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got))
            return failed(GetLastError());
        if (got == 0) break;
        // The check comes before the sink, so the sink never gets more than max_body_bytes in
        // total. For example, with a limit of 100000, after 65536 bytes a read of 40000 makes
        // 105536 and stops.
        if (answer.body_size + static_cast<std::int64_t>(got) > limits_.max_body_bytes) {
            answer.error = TooLargeText(limits_.max_body_bytes);
            return answer;
        }
        // The sink is optional; bytes are counted toward the limit even when no sink is given.
        if (body) body(std::string_view(buffer.data(), got));
        answer.body_size += static_cast<std::int64_t>(got);
        report(SocketReason::kRead, std::to_string(got));
    }
    return answer;
}

}  // namespace velora::update
