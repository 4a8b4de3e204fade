// Code pages through glibc's iconv.
#include <iconv.h>

#include <cerrno>
#include <map>
#include <string>

#include "encoding/ascii_only.h"
#include "platform/code_page.h"

namespace velora::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

constexpr int kMacCodePage = 10000;

// glibc's name for a Windows code page.
std::string IconvName(int code_page) {
    if (code_page == kMacCodePage) return "MACINTOSH";
    if (code_page == 1361) return "JOHAB";
    return "CP" + std::to_string(code_page);
}

// Conversion descriptors by code page, opened on first use and kept for the
// thread's life: opening one costs far more than a short conversion.
class DecoderCache {
public:
    DecoderCache() = default;
    DecoderCache(const DecoderCache&) = delete;
    DecoderCache& operator=(const DecoderCache&) = delete;
    ~DecoderCache() {
        for (auto& [page, cd] : decoders_) {
            if (cd != kInvalid) iconv_close(cd);
        }
    }

    // kInvalid when glibc has no converter for the code page.
    iconv_t Get(int code_page) {
        auto found = decoders_.find(code_page);
        if (found != decoders_.end()) return found->second;
        const iconv_t cd = iconv_open("UTF-16LE", IconvName(code_page).c_str());
        decoders_.emplace(code_page, cd);
        return cd;
    }

    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

private:
    std::map<int, iconv_t> decoders_;
};

DecoderCache& Decoders() {
    thread_local DecoderCache cache;
    return cache;
}

void AppendUtf16LE(std::u16string& out, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(low | (high << 8)));
    }
}

// Runs the converter over [*in, *in + *left) into `out`; a call with `in`
// null flushes a character the converter still holds (1258 keeps a base
// letter until it knows no combining mark follows). Returns false on a byte
// sequence the code page does not define; *in then points at it.
bool Convert(iconv_t cd, char** in, std::size_t* left, std::u16string& out) {
    char buffer[512];
    for (;;) {
        char* write = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = iconv(cd, in, left, &write, &room);
        AppendUtf16LE(out, buffer, sizeof buffer - room);
        if (result != static_cast<std::size_t>(-1)) return true;
        if (errno != E2BIG) return false;
    }
}

}  // namespace

std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    if (bytes.empty()) return {};
    const iconv_t cd = Decoders().Get(code_page);
    if (cd == DecoderCache::kInvalid) return encoding::DecodeAsciiOnly(bytes);

    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // fresh state
    std::u16string out;
    out.reserve(bytes.size());
    std::string input(bytes);
    char* in = input.data();
    std::size_t left = input.size();
    while (left > 0) {
        if (Convert(cd, &in, &left, out)) break;
        // An undefined byte, or a multi-byte sequence cut short: one
        // replacement character, then go on after that byte.
        Convert(cd, nullptr, nullptr, out);
        out.push_back(kReplacement);
        ++in;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    Convert(cd, nullptr, nullptr, out);
    return out;
}

}  // namespace velora::platform
