// libFuzzer target: the input is everything the server says. The driver runs
// a whole session on it (connect, logon, queries, fetches, close) and must end
// in vdb::Error, never in a crash, a hang or unbounded memory. The value
// decoders also get the raw input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/date_time.h"
#include "db/oracle/charset.h"
#include "db/oracle/memory_transport.h"
#include "db/oracle/wire_values.h"
#include "oracle_fuzz_conversation.h"

namespace {

void FuzzValueDecoders(std::span<const std::uint8_t> bytes) {
    std::string text;
    vdb::oracle::DecodeNumber(bytes.first(std::min<std::size_t>(bytes.size(), 22)), text);
    if (vdb::oracle::DecodeNumber(bytes.first(std::min<std::size_t>(bytes.size(), 21)), text)) {
        vdb::oracle::NumberTextToDouble(text);
    }
    vdb::CivilDateTime date;
    std::uint32_t nanos = 0;
    vdb::oracle::DecodeDate(bytes.first(std::min<std::size_t>(bytes.size(), 7)), date, nanos);
    vdb::oracle::DecodeDate(bytes.first(std::min<std::size_t>(bytes.size(), 11)), date, nanos);
    double real = 0;
    vdb::oracle::DecodeBinaryDouble(bytes.first(std::min<std::size_t>(bytes.size(), 8)), real);
    const std::uint16_t charsets[] = {vdb::oracle::kAl32Utf8, vdb::oracle::kUtf8, vdb::oracle::kWe8MsWin1252,
                                      vdb::oracle::kAl16Utf16};
    for (std::uint16_t charset : charsets) vdb::oracle::ToUtf8(charset, bytes, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    FuzzValueDecoders(bytes);
    auto transport =
        std::make_unique<vdb::oracle::MemoryTransport>(std::vector<std::uint8_t>(data, data + size));
    velora_fuzz::RunConversation(velora_fuzz::ConversationOptions("scott", "tiger"), std::move(transport));
    return 0;
}
