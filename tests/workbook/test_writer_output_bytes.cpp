// Keeps the bytes of saved files fixed while the writer is reworked for
// speed: each workload's file is hashed and compared with the hash of the
// file the writer made before (FNV-1a, 64 bits, over the whole file).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../bench/product_master_workload.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t Fnv1a64(const std::vector<char>& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct OutputCase {
    const char* name;
    std::int32_t data_rows;  // -1: an empty workbook of one sheet
    std::uint64_t size;
    std::uint64_t hash;
};

class WriterOutputBytesTest : public ::testing::TestWithParam<OutputCase> {
protected:
    void TearDown() override { fs::remove(path_); }
    fs::path path_ = fs::temp_directory_path() / ("velora-output-bytes-" + std::to_string(getpid()) + ".xls");
};

TEST_P(WriterOutputBytesTest, FileIsByteForByteTheOneMadeBefore) {
    const OutputCase& c = GetParam();
    {
        const xls::IXLSWorkBook book = xls::CreateWorkbook();
        const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
        if (c.data_rows >= 0) {
            product_master::WriteTitleBlock(*sheet);
            product_master::WriteHeader(*sheet);
            product_master::WriteColumnFormats(*sheet, c.data_rows);
            product_master::WriteData(*sheet, c.data_rows);
        }
        ASSERT_EQ(book->SaveAs(path_.string()), 1);
    }
    const std::vector<char> bytes = ReadAll(path_);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Fnv1a64(bytes), c.hash);
}

// Sizes and hashes of the files the writer made before it streamed the cell
// records and found blocks through a hash index.
INSTANTIATE_TEST_SUITE_P(Workloads, WriterOutputBytesTest,
                         ::testing::Values(OutputCase{"empty", -1, 4096, 10935462164068059594ULL},
                                           OutputCase{"rows_40", 40, 67072, 3492786446736788993ULL},
                                           OutputCase{"rows_3000", 3000, 3195392, 1798239453077024916ULL},
                                           // Column formats large enough to wait for the data.
                                           OutputCase{"rows_5000", 5000, 5155840, 5274899651884536578ULL}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
