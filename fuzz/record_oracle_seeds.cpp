// Records what oracle-test-server answers in the fuzz target's conversation
// and writes it to a file: a seed that reaches every stage of the session.
//
//   record_oracle_seeds PORT USER PASSWORD OUTPUT_FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "db/oracle/memory_transport.h"
#include "db/oracle/tcp_transport.h"
#include "oracle_fuzz_conversation.h"

namespace {

// Passes everything through and keeps a copy of what the server sent.
class RecordingTransport : public vdb::oracle::Transport {
public:
    RecordingTransport(std::unique_ptr<vdb::oracle::Transport> inner, std::vector<std::uint8_t>& received)
        : inner_(std::move(inner)), received_(received) {}
    void Send(const std::uint8_t* data, std::size_t n) override { inner_->Send(data, n); }
    std::size_t Receive(std::uint8_t* buf, std::size_t cap) override {
        std::size_t n = inner_->Receive(buf, cap);
        received_.insert(received_.end(), buf, buf + n);
        return n;
    }

private:
    std::unique_ptr<vdb::oracle::Transport> inner_;
    std::vector<std::uint8_t>& received_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: record_oracle_seeds PORT USER PASSWORD OUTPUT_FILE\n");
        return 2;
    }
    auto options = velora_fuzz::ConversationOptions(argv[2], argv[3]);
    options.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    std::vector<std::uint8_t> received;
    try {
        auto tcp = vdb::oracle::ConnectTcp(options.host, options.port, std::chrono::seconds(5),
                                           std::chrono::seconds(30));
        auto recording = std::make_unique<RecordingTransport>(std::move(tcp), received);
        std::vector<std::string> errors;
        std::size_t rows = velora_fuzz::RunConversation(options, std::move(recording), 100000, &errors);
        std::printf("%zu rows, %zu server bytes\n", rows, received.size());
        for (const std::string& error : errors) std::printf("  %s\n", error.c_str());
        // The fuzz target must reach the same point when it replays the seed.
        std::vector<std::string> replay_errors;
        std::size_t replay_rows = velora_fuzz::RunConversation(
            options, std::make_unique<vdb::oracle::MemoryTransport>(received), 100000, &replay_errors);
        if (replay_rows != rows || replay_errors != errors) {
            std::fprintf(stderr, "record_oracle_seeds: the replay differs (%zu rows)\n", replay_rows);
            for (const std::string& error : replay_errors) std::fprintf(stderr, "  %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "record_oracle_seeds: %s\n", e.what());
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(received.data()), static_cast<std::streamsize>(received.size()));
    return out ? 0 : 1;
}
