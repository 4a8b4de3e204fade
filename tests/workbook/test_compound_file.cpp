/*
 * Writes a compound file holding one "Workbook" stream through CompoundFileWriter and checks it
 * with the external script cfb_check.py. The script prints key=value lines that RunCommand
 * collects. Every byte written follows PatternByte, so the script can compare what it reads with
 * what was written. The parameterised test covers sizes around the 4096-byte cutoff between mini
 * and regular storage and around FAT and DIFAT growth. It checks the exact file size and sector
 * counts. The other tests cover replacing a file, patching written bytes, finishing in the
 * destructor, failed creation, a full disk and misuse.
 */
#include "workbook/compound_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "workbook/memory_stream.h"
#include "workbook/xls_error.h"

namespace fs = std::filesystem;

namespace {

// The bytes cfb_check.py expects: little-endian 32-bit words counting up
// from 0x5A000000, so every sector's contents are unique.
std::uint8_t PatternByte(std::uint64_t offset) {
    // Example: offset 5 lies in word 1, 0x5A000001, and takes its byte 1 (shift 8), which is 0x00;
    // offset 4 takes byte 0, which is 0x01.
    const std::uint32_t word = 0x5A000000u + static_cast<std::uint32_t>(offset / 4);
    return static_cast<std::uint8_t>(word >> (8 * (offset % 4)));
}

void FillPattern(std::vector<std::uint8_t>& chunk, std::uint64_t offset) {
    // offset is the stream position of chunk[0], so chunks written one after another continue the
    // same sequence.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = PatternByte(offset + i);
}

struct CommandResult {
    int exit_code = -1;
    std::map<std::string, std::string> values;  // key=value lines of stdout
};

CommandResult RunCommand(const std::string& command) {
    // exit_code stays -1 when popen fails or when the child did not exit normally.
    CommandResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        const std::size_t eq = line.find('=');
        // Splits at the first '=', so values may contain '='; lines without one are skipped, and a
        // repeated key keeps its last value.
        if (eq != std::string::npos) result.values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return result;
}

// Reads the file back with olefile, xlrd and a table walk of our own.
CommandResult CheckWithReaders(const fs::path& file, std::uint64_t size) {
    // Each path is wrapped in single quotes for the shell; the script is given the file, the
    // stream name and the size it should find.
    const std::string command = std::string("/usr/bin/python3 '") + VELORA_TEST_TOOLS_DIR +
                                "/cfb_check.py' '" + file.string() + "' Workbook " + std::to_string(size);
    return RunCommand(command);
}

class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test name, so runs in separate processes and
        // different tests use different folders.
        dir_ = fs::temp_directory_path() / ("velora-cfb-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same name are removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes `size` pattern bytes in chunks of `chunk` bytes; true when every
    // write was accepted in full and the position followed.
    static bool WritePattern(xls::XLSOutputStream& stream, std::uint64_t size, std::size_t chunk) {
        std::vector<std::uint8_t> buffer;
        // The last chunk is cut to the bytes left, so size need not be a multiple of chunk.
        for (std::uint64_t offset = 0; offset < size; offset += chunk) {
            buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - offset)));
            FillPattern(buffer, offset);
            if (stream.Write(buffer.data(), buffer.size()) != buffer.size()) return false;
            if (stream.Position() != offset + buffer.size()) return false;
        }
        return true;
    }

    fs::path dir_;
};

// One case: the bytes to write, the size of each write, the storage the script should report, its
// FAT, DIFAT and mini FAT sector counts, and the exact file length.
struct SizeCase {
    std::uint64_t size;
    std::size_t chunk;
    const char* storage;
    unsigned fat_sectors;
    unsigned difat_sectors;
    unsigned minifat_sectors;
    std::uint64_t file_size;
};

// Expected layouts worked out by hand: header + stream sectors (or mini
// stream sectors) + mini FAT + 1 directory sector + FAT + DIFAT.
const SizeCase kSizeCases[] = {
    {0, 1000, "mini", 1, 0, 0, 512 * 3},
    {1, 1000, "mini", 1, 0, 1, 512 * 5},
    {63, 1, "mini", 1, 0, 1, 512 * 5},
    {64, 1000, "mini", 1, 0, 1, 512 * 5},
    {65, 1000, "mini", 1, 0, 1, 512 * 5},
    {512, 1000, "mini", 1, 0, 1, 512 * 5},
    {513, 1000, "mini", 1, 0, 1, 512 * 6},  // mini stream needs a second sector
    {4095, 1, "mini", 1, 0, 1, 512 * 12},   // 64 mini sectors = 8 sectors
    {4095, 4095, "mini", 1, 0, 1, 512 * 12},
    {4096, 1, "regular", 1, 0, 0, 512 * 11},  // cutoff reached by the last byte
    {4096, 4096, "regular", 1, 0, 0, 512 * 11},
    {4097, 1000, "regular", 1, 0, 0, 512 * 12},
    {4097, 5000, "regular", 1, 0, 0, 512 * 12},  // one write across the cutoff
    {4608, 1000, "regular", 1, 0, 0, 512 * 12},
    {4609, 1000, "regular", 1, 0, 0, 512 * 13},
    {126 * 512, 1000, "regular", 1, 0, 0, 512 * 129},             // one FAT sector, full
    {126 * 512 + 1, 1000, "regular", 2, 0, 0, 512 * 131},         // a second one
    {13842 * 512, 65536, "regular", 109, 0, 0, 512 * 13953},      // header slots full
    {13842 * 512 + 1, 65536, "regular", 110, 1, 0, 512 * 13956},  // first DIFAT sector
    {50 * 1024 * 1024, 65539, "regular", 807, 6, 0, 512 * 103215},
};

// Combines the per-test folder with a SizeCase parameter.
class CompoundFileSizeTest : public CompoundFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CompoundFileSizeTest, ReadersSeeExactlyTheBytesWritten) {
    const SizeCase& c = GetParam();
    const fs::path file = dir_ / "book.xls";
    {
        xls::CompoundFileWriter writer;
        ASSERT_TRUE(writer.Create(file.string()));
        xls::XLSOutputStream& stream = writer.CreateStream(u"Workbook");
        ASSERT_TRUE(WritePattern(stream, c.size, c.chunk));
        EXPECT_EQ(stream.Position(), c.size);
        ASSERT_TRUE(writer.Close());
    }
    // For 513 bytes the file holds the header, two mini stream sectors (9 mini sectors of 64 bytes
    // take 576 bytes), a mini FAT, a directory and a FAT sector, 6 * 512; at 126 * 512 bytes the
    // stream, the directory and the FAT itself fill one FAT sector's 128 entries exactly.
    EXPECT_EQ(fs::file_size(file), c.file_size);

    const CommandResult check = CheckWithReaders(file, c.size);
    ASSERT_EQ(check.exit_code, 0);
    // A missing key becomes "<missing>", so a failed lookup shows in the message instead of
    // throwing.
    auto value = [&check](const char* key) {
        const auto it = check.values.find(key);
        return it == check.values.end() ? std::string("<missing>") : it->second;
    };
    EXPECT_EQ(value("structure"), "ok");
    EXPECT_EQ(value("olefile_match"), "1");
    EXPECT_EQ(value("olefile_issues"), "0");
    EXPECT_EQ(value("xlrd_match"), "1");
    EXPECT_EQ(value("xlrd_warnings"), "0");
    EXPECT_EQ(value("size_matches"), "1");
    EXPECT_EQ(value("file_size"), std::to_string(c.file_size));
    EXPECT_EQ(value("storage"), c.storage);
    EXPECT_EQ(value("fat_sectors"), std::to_string(c.fat_sectors));
    EXPECT_EQ(value("difat_sectors"), std::to_string(c.difat_sectors));
    EXPECT_EQ(value("minifat_sectors"), std::to_string(c.minifat_sectors));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompoundFileSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // Test names must be unique, and each size and chunk pair occurs only
                             // once in kSizeCases.
                             return "Size" + std::to_string(info.param.size) + "Chunk" +
                                    std::to_string(info.param.chunk);
                         });

TEST_F(CompoundFileTest, ReplacesAnExistingLargerFile) {
    const fs::path file = dir_ / "book.xls";
    // A larger file is written first, and the size check below shows that Create cuts it down
    // rather than writing over its start.
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    xls::CompoundFileWriter writer;
    ASSERT_TRUE(writer.Create(file.string()));
    ASSERT_TRUE(WritePattern(writer.CreateStream(u"Workbook"), 10, 10));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(fs::file_size(file), 512u * 5);
    const CommandResult check = CheckWithReaders(file, 10);
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_EQ(check.values.at("structure"), "ok");
    EXPECT_EQ(check.values.at("olefile_match"), "1");
}

// Bytes written wrong and patched later read back right, in a small stream
// (still held in memory when patched) and in a large one (already in the
// file), and the writes after a patch still go to the end.
TEST_F(CompoundFileTest, PatchedBytesReadBackInPlace) {
    for (const std::uint64_t size : {std::uint64_t{3000}, std::uint64_t{20000}}) {
        SCOPED_TRACE(size);
        const fs::path file = dir_ / "book.xls";
        xls::CompoundFileWriter writer;
        ASSERT_TRUE(writer.Create(file));
        xls::XLSOutputStream& stream = writer.CreateStream(u"Workbook");
        std::vector<std::uint8_t> first(static_cast<std::size_t>(size / 2));
        FillPattern(first, 0);
        std::vector<std::uint8_t> wrong = first;
        // Bytes 10 to 49 and the last 8 bytes of the first half are zeroed, then restored: one
        // patch before the second half is written and one after.
        std::fill(wrong.begin() + 10, wrong.begin() + 50, 0);
        std::fill(wrong.end() - 8, wrong.end(), 0);
        ASSERT_EQ(stream.Write(wrong.data(), wrong.size()), wrong.size());
        ASSERT_TRUE(stream.Patch(10, first.data() + 10, 40));
        std::vector<std::uint8_t> rest(static_cast<std::size_t>(size) - first.size());
        FillPattern(rest, first.size());
        ASSERT_EQ(stream.Write(rest.data(), rest.size()), rest.size());
        ASSERT_TRUE(stream.Patch(first.size() - 8, first.data() + first.size() - 8, 8));
        // size - 4 plus 8 bytes reaches 4 bytes past the end, so this patch is refused.
        EXPECT_FALSE(stream.Patch(size - 4, rest.data(), 8)) << "past the end";
        ASSERT_TRUE(writer.Close());
        const CommandResult check = CheckWithReaders(file, size);
        EXPECT_EQ(check.exit_code, 0);
        EXPECT_EQ(check.values.at("structure"), "ok");
        EXPECT_EQ(check.values.at("olefile_match"), "1");
    }
}

// Close is never called; leaving the block destroys the writer, which has to finish the file for
// the script to read it.
TEST_F(CompoundFileTest, DestructorCompletesAnOpenFile) {
    const fs::path file = dir_ / "book.xls";
    {
        xls::CompoundFileWriter writer;
        ASSERT_TRUE(writer.Create(file.string()));
        ASSERT_TRUE(WritePattern(writer.CreateStream(u"Workbook"), 5000, 1000));
    }
    const CommandResult check = CheckWithReaders(file, 5000);
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_EQ(check.values.at("structure"), "ok");
    EXPECT_EQ(check.values.at("olefile_match"), "1");
}

TEST_F(CompoundFileTest, CreateFailsInAMissingFolder) {
    xls::CompoundFileWriter writer;
    EXPECT_FALSE(writer.Create((dir_ / "missing" / "book.xls").string()));
    EXPECT_FALSE(writer.IsOpen());
    // Close on a writer that never opened returns false.
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.Create(""));
    EXPECT_FALSE(writer.Create(dir_.string()));  // a folder, not a file
}

// /dev/full accepts the open and fails every write that reaches it, the way a
// full disk does. Small streams fail at Close, large ones already in Write.
TEST_F(CompoundFileTest, FullDiskIsNeverReportedAsSuccess) {
    // 100 stays under the 4096-byte cutoff, while 1 << 20 goes past it.
    for (const std::uint64_t size : {std::uint64_t{100}, std::uint64_t{1} << 20}) {
        SCOPED_TRACE(size);
        xls::CompoundFileWriter writer;
        ASSERT_TRUE(writer.Create("/dev/full"));
        xls::XLSOutputStream& stream = writer.CreateStream(u"Workbook");
        const bool all_written = WritePattern(stream, size, 1000);
        EXPECT_EQ(all_written, size < 4096);
        if (!all_written) {
            const std::uint8_t byte = 0;
            EXPECT_EQ(stream.Write(&byte, 1), 0u) << "writes after a failure must fail too";
        }
        EXPECT_FALSE(writer.Close());
    }
}

TEST_F(CompoundFileTest, MisuseIsRejected) {
    xls::CompoundFileWriter writer;
    EXPECT_THROW(writer.CreateStream(u"Workbook"), xls::XLSError);  // no file yet
    ASSERT_TRUE(writer.Create((dir_ / "book.xls").string()));
    EXPECT_THROW(writer.Create((dir_ / "other.xls").string()), xls::XLSError);
    // Rejected names: empty, 32 characters long, and names containing '/', '\\', ':' or '!'; 31
    // characters is accepted below.
    for (const std::u16string& name :
         {std::u16string(), std::u16string(32, u'a'), std::u16string(u"a/b"), std::u16string(u"a\\b"),
          std::u16string(u"a:b"), std::u16string(u"a!b")}) {
        EXPECT_THROW(writer.CreateStream(name), xls::XLSError);
    }
    xls::XLSOutputStream& stream = writer.CreateStream(std::u16string(31, u'a'));
    EXPECT_THROW(writer.CreateStream(u"Workbook"), xls::XLSError);  // only one stream
    ASSERT_TRUE(writer.Close());
    const std::uint8_t byte = 0;
    EXPECT_EQ(stream.Write(&byte, 1), 0u);  // closed: nothing is accepted
}

TEST(MemoryOutputStreamTest, CollectsBytesAndCutsAtCapacity) {
    xls::MemoryOutputStream unlimited;
    EXPECT_EQ(unlimited.Write("abc", 3), 3u);
    EXPECT_EQ(unlimited.Write("de", 2), 2u);
    EXPECT_EQ(unlimited.Position(), 5u);
    EXPECT_EQ(unlimited.Bytes(), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e'}));

    // With capacity 4, the second write is cut to the 1 byte left and the third gets nothing.
    xls::MemoryOutputStream full(4);
    EXPECT_EQ(full.Write("abc", 3), 3u);
    EXPECT_EQ(full.Write("de", 2), 1u);
    EXPECT_EQ(full.Write("f", 1), 0u);
    EXPECT_EQ(full.Position(), 4u);
    // WriteCount counts calls, including the one that accepted no bytes.
    EXPECT_EQ(full.WriteCount(), 3u);
}

}  // namespace
