// End-to-end workbook benchmark: builds the product-master workload (a title
// block, a formatted header row and 65,528 x 80 data cells) through the
// object model and saves it as .xls. Prints one line:
//   cells_per_s=... seconds=... peak_rss_mb=... file_bytes=...
//
// Usage: bench_workbook [--out FILE] [--phases] [--rows N] [--heap-chunks] [--values-on-thread]
//        bench_workbook --values-only [--rows N]
// --rows sets the data rows (default 65,528), for small workbooks.
// Without --out the file is removed; --phases adds, on stderr, the wall
// seconds of building and saving and the CPU seconds of each phase.
// --values-only builds the data rows' values as a run does and drops them,
// with no workbook: the caller's own share of a run, which the library
// cannot make faster. Prints values_s=... cpu_s=...
// --values-on-thread builds the data rows' values on a second thread while
// this one writes them: a bound on what moving a row's work to the second
// core can gain here (the file is the same).
// The workload is the one of bench/peers/README.md.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/system_chunk_memory.h"
#include "platform/resource_usage.h"
#include "product_master_workload.h"

namespace {

using product_master::kColumns;
using product_master::kFullDataRows;

double CpuSeconds() { return velora::platform::ProcessCpuSeconds(); }

double PeakRssMegabytes() {
    return static_cast<double>(velora::platform::PeakResidentBytes()) / (1024.0 * 1024.0);
}

// A name of its own in the temporary folder, so that runs side by side do not
// meet.
std::filesystem::path TemporaryWorkbookPath() {
    std::random_device random;
    return std::filesystem::temp_directory_path() / ("bench_workbook-" + std::to_string(random()) + ".xls");
}

// The data rows' values built exactly as WriteData builds them, then dropped.
int MeasureValuesOnly(std::int32_t data_rows) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = CpuSeconds();
    std::int32_t arrays = 0;
    for (std::int32_t i = 0; i < data_rows; ++i) {
        if (product_master::DataRow(i).IsArray()) ++arrays;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("values_s=%.3f cpu_s=%.3f rows=%d\n", seconds, CpuSeconds() - cpu_start, arrays);
    return arrays == data_rows ? 0 : 1;
}

// WriteData with the values made on a second thread, in batches of rows
// handed over through a short queue; this thread writes them in order. Should
// a write throw, leaving stops the maker and waits for it.
void WriteDataWithValuesOnThread(xls::TXLSWorksheet& sheet, std::int32_t data_rows) {
    constexpr std::int32_t kBatchRows = 64;
    constexpr std::size_t kBatchesAhead = 8;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::vector<xls::TXLSVariant>> batches;
    const std::jthread maker([&](const std::stop_token& stop) {
        for (std::int32_t first = 0; first < data_rows; first += kBatchRows) {
            std::vector<xls::TXLSVariant> batch;
            for (std::int32_t i = first; i < std::min(data_rows, first + kBatchRows); ++i) {
                batch.push_back(product_master::DataRow(i));
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait(lock, stop, [&] { return batches.size() < kBatchesAhead; })) return;
            batches.push_back(std::move(batch));
            changed.notify_all();
        }
    });
    for (std::int32_t i = 0; i < data_rows;) {
        std::vector<xls::TXLSVariant> batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return !batches.empty(); });
            batch = std::move(batches.front());
            batches.pop_front();
        }
        changed.notify_all();
        for (const xls::TXLSVariant& values : batch) product_master::WriteDataRow(sheet, i++, values);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    bool phases = false;
    bool heap_chunks = false;  // the cells' large chunks from the C++ heap
    bool values_only = false;
    bool values_on_thread = false;
    std::int32_t data_rows = kFullDataRows;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--heap-chunks") == 0) {
            heap_chunks = true;
        } else if (std::strcmp(argv[i], "--phases") == 0) {
            phases = true;
        } else if (std::strcmp(argv[i], "--values-only") == 0) {
            values_only = true;
        } else if (std::strcmp(argv[i], "--values-on-thread") == 0) {
            values_on_thread = true;
        } else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            data_rows = std::atoi(argv[++i]);
            if (data_rows < 1 || data_rows > kFullDataRows) {
                std::fprintf(stderr, "bench_workbook: --rows takes 1 to %d\n", kFullDataRows);
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--out FILE] [--phases] [--rows N] [--heap-chunks] [--values-on-thread]\n"
                         "       %s --values-only [--rows N]\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    if (values_only) return MeasureValuesOnly(data_rows);
    const bool keep = !out.empty();
    if (!keep) {
        out = TemporaryWorkbookPath().string();
    }

    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    {
        const xls::IXLSWorkBook book = xls::CreateWorkbook();
        // As the product master export does: the cells on huge pages.
        if (!heap_chunks) book->SetLargeChunks(velora::SystemChunks());
        const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
        const double cpu_start = CpuSeconds();
        product_master::WriteTitleBlock(*sheet);
        product_master::WriteHeader(*sheet);
        product_master::WriteColumnFormats(*sheet, data_rows);
        const double cpu_formats = CpuSeconds();
        if (values_on_thread) {
            WriteDataWithValuesOnThread(*sheet, data_rows);
        } else {
            product_master::WriteData(*sheet, data_rows);
        }
        const double cpu_data = CpuSeconds();
        const double rss_built = PeakRssMegabytes();
        const auto built = std::chrono::steady_clock::now();
        result = book->SaveAs(out);
        const auto saved = std::chrono::steady_clock::now();
        const double cpu_saved = CpuSeconds();
        if (phases) {
            std::fprintf(stderr,
                         "build_s=%.3f save_s=%.3f cpu: title_header_formats_s=%.3f data_s=%.3f save_s=%.3f "
                         "peak_rss_mb: built=%.1f saved=%.1f\n",
                         std::chrono::duration<double>(built - start).count(),
                         std::chrono::duration<double>(saved - built).count(), cpu_formats - cpu_start,
                         cpu_data - cpu_formats, cpu_saved - cpu_data, rss_built, PeakRssMegabytes());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 1) {
        std::fprintf(stderr, "bench_workbook: save failed with %d\n", result);
        return 1;
    }
    const auto file_bytes = std::filesystem::file_size(out);
    if (!keep) std::filesystem::remove(out);
    std::printf("cells_per_s=%.0f seconds=%.3f peak_rss_mb=%.1f file_bytes=%llu\n",
                static_cast<double>(std::int64_t{data_rows + 1} * kColumns) / seconds, seconds,
                PeakRssMegabytes(), static_cast<unsigned long long>(file_bytes));
    return 0;
}
