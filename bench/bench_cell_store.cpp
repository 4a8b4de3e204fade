// Fills one sheet's cell store the way the product master export does, and
// reports the fill rate and the heap bytes per stored cell (see README.md).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "app/system_chunk_memory.h"
#include "workbook/cell_heap.h"

// ---------------------------------------------------------------------------
// Heap accounting: every allocation of this program goes through these
// replacements, which add the real footprint of each block (its usable size
// plus glibc's 8-byte chunk header) to the counter selected at the time.
namespace {

std::int64_t g_cell_store_bytes = 0;
std::int64_t g_string_table_bytes = 0;
std::int64_t* g_counter = &g_cell_store_bytes;

std::int64_t Footprint(void* block) {
    return static_cast<std::int64_t>(malloc_usable_size(block) + sizeof(std::size_t));
}

[[gnu::noinline]] void* CountedAlloc(std::size_t size, std::size_t alignment) {
    void* block = alignment <= alignof(std::max_align_t)
                      ? std::malloc(size == 0 ? 1 : size)
                      : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block != nullptr) *g_counter += Footprint(block);
    return block;
}

// Kept out of line: inlined into operator delete, GCC takes the free() for a
// mismatched deallocation.
[[gnu::noinline]] void CountedFree(void* block) {
    if (block == nullptr) return;
    *g_counter -= Footprint(block);
    std::free(block);
}

// Counts the string table's allocations apart from the cell store's.
class StringTableScope {
public:
    StringTableScope() : saved_(g_counter) { g_counter = &g_string_table_bytes; }
    ~StringTableScope() { g_counter = saved_; }
    StringTableScope(const StringTableScope&) = delete;
    StringTableScope& operator=(const StringTableScope&) = delete;

private:
    std::int64_t* saved_;
};

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = CountedAlloc(size, 0)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = CountedAlloc(size, static_cast<std::size_t>(alignment))) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size, 0); }
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { CountedFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { CountedFree(block); }

// ---------------------------------------------------------------------------
namespace {

constexpr std::int32_t kRows = 65528;
constexpr std::int32_t kColumns = 80;
constexpr std::int64_t kCells = std::int64_t{kRows} * kColumns;

// 2017-01-01 as a spreadsheet date serial (days since 1899-12-30).
constexpr int kDateBase = (std::chrono::sys_days{std::chrono::year{2017} / 1 / 1} -
                           std::chrono::sys_days{std::chrono::year{1899} / 12 / 30})
                              .count();
static_assert(kDateBase == 42736);

// Style tables belong to another component; the store only needs the calls.
class NoXFs final : public xls::XFReferences {
public:
    void AddRef(std::int32_t) override {}
    void AddRefs(std::int32_t, std::int32_t) override {}
    void Release(std::int32_t) override {}
    void Retarget(std::int32_t, std::int32_t) override {}
};

// Builds texts in a reusable buffer: no allocation per cell.
class TextBuilder {
public:
    TextBuilder& Add(std::u16string_view text) {
        for (char16_t c : text) buffer_[size_++] = c;
        return *this;
    }
    TextBuilder& Add(std::uint32_t number) {
        char16_t digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char16_t>(u'0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count > 0) buffer_[size_++] = digits[--count];
        return *this;
    }
    std::u16string_view View() const { return {buffer_, size_}; }
    void Clear() { size_ = 0; }

private:
    char16_t buffer_[64];
    std::size_t size_ = 0;
};

// One sheet: the cell store and what it is wired to.
struct Sheet {
    NoXFs xfs;
    std::unique_ptr<xls::TXLSStringTable> strings;
    xls::TXLSRowInfoList rows{xfs};
    xls::TXLSColumnInfoList columns{xfs};
    std::unique_ptr<xls::TXLSCellHeap> heap;

    Sheet() {
        {
            StringTableScope scope;
            strings = std::make_unique<xls::TXLSStringTable>();
        }
        // The large chunks straight from the system, as the product master's sheets get them.
        heap = std::make_unique<xls::TXLSCellHeap>(rows, columns, *strings, xfs, velora::SystemChunks());
    }
};

void AddText(Sheet& sheet, xls::TXLSCellRef cell, std::u16string_view text) {
    std::int32_t number;
    {
        StringTableScope scope;
        number = sheet.strings->AddString(text);
    }
    cell->SetStringNumber(number);
}

// Rows 0 .. rows-1, columns 0 .. columns-1, with the values of README.md.
void Fill(Sheet& sheet, std::int32_t rows = kRows, std::int32_t columns = kColumns) {
    TextBuilder text;
    xls::TXLSCellHeap& heap = *sheet.heap;
    for (std::int32_t i = 0; i < rows; ++i) {
        const auto row = static_cast<std::uint32_t>(i);
        for (std::int32_t j = 0; j < columns; ++j) {
            const auto column = static_cast<std::uint32_t>(j);
            xls::TXLSCellRef cell = heap.GetOrCreateCell(i, j);
            if (j < 30) {
                text.Clear();
                text.Add(u"T").Add(column).Add(u"-").Add((row * 7 + column) % 500);
                AddText(sheet, cell, text.View());
            } else if (j < 75) {
                if (j % 2 == 0) {
                    cell->SetNumber(static_cast<double>((row * 31 + column) % 100000));
                } else {
                    cell->SetNumber(static_cast<double>((row * 17 + column) % 1000000) / 100.0);
                }
            } else if (j == 75) {
                cell->SetDate(static_cast<double>(kDateBase + i % 365));
            } else {
                text.Clear();
                text.Add(u"PRODUCT NAME ").Add(row % 5000).Add(u" ").Add(column);
                AddText(sheet, cell, text.View());
            }
        }
    }
}

// Arg 0 "cold": the allocator hands every fill's memory back to the system
// afterwards, so each fill first-touches fresh pages (an export in a new
// process). Arg 1 "warm": freed memory stays with the process and the next
// fill reuses it (a later export in the same session).
void BM_FillCellStore(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    mallopt(M_TRIM_THRESHOLD, warm ? 1 << 30 : 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, warm ? 1 << 30 : 128 * 1024);
    if (warm) {
        auto sheet = std::make_unique<Sheet>();
        Fill(*sheet);
    } else {
        malloc_trim(0);
    }

    std::int64_t cell_store_bytes = 0;
    std::int64_t string_table_bytes = 0;
    for (auto _ : state) {
        const std::int64_t cells_before = g_cell_store_bytes;
        const std::int64_t strings_before = g_string_table_bytes;
        auto sheet = std::make_unique<Sheet>();
        Fill(*sheet);
        benchmark::DoNotOptimize(sheet->heap->CellCount());

        state.PauseTiming();
        // The blocks' arena takes its chunks with malloc and from the system,
        // which the counters above do not see.
        cell_store_bytes =
            g_cell_store_bytes - cells_before + static_cast<std::int64_t>(sheet->heap->ReservedBlockBytes());
        string_table_bytes = g_string_table_bytes - strings_before;
        // 30 x 500 short texts and 5000 x 4 product names.
        if (sheet->heap->CellCount() != kCells || sheet->strings->UniqueCount() != 35000 ||
            sheet->strings->TotalReferences() != std::int64_t{kRows} * 34) {
            state.SkipWithError("the store does not hold the workload");
        }
        {
            StringTableScope scope;
            sheet->strings.reset();
        }
        sheet.reset();
        if (!warm) malloc_trim(0);
        state.ResumeTiming();
    }
    // Rates are per second of process CPU time (user + system).
    state.counters["cells_per_s"] = benchmark::Counter(
        static_cast<double>(kCells) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_cell"] = static_cast<double>(cell_store_bytes) / static_cast<double>(kCells);
    state.counters["string_table_bytes_per_cell"] =
        static_cast<double>(string_table_bytes) / static_cast<double>(kCells);
    state.counters["cells"] = static_cast<double>(kCells);
}

BENCHMARK(BM_FillCellStore)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Small sheets: what a sheet of a few cells costs (the store's memory comes
// in chunks that start small).
void BM_FillSmallSheet(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    const auto columns = static_cast<std::int32_t>(state.range(1));
    const std::int64_t cells = std::int64_t{rows} * columns;
    std::int64_t cell_store_bytes = 0;
    std::int64_t block_bytes = 0;
    for (auto _ : state) {
        const std::int64_t cells_before = g_cell_store_bytes;
        auto sheet = std::make_unique<Sheet>();
        Fill(*sheet, rows, columns);
        benchmark::DoNotOptimize(sheet->heap->CellCount());

        state.PauseTiming();
        block_bytes = static_cast<std::int64_t>(sheet->heap->ReservedBlockBytes());
        cell_store_bytes = g_cell_store_bytes - cells_before + block_bytes;
        if (sheet->heap->CellCount() != cells) state.SkipWithError("the store does not hold the cells");
        {
            StringTableScope scope;
            sheet->strings.reset();
        }
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["cells_per_s"] = benchmark::Counter(
        static_cast<double>(cells) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_cell"] = static_cast<double>(cell_store_bytes) / static_cast<double>(cells);
    state.counters["block_chunk_bytes"] = static_cast<double>(block_bytes);
    state.counters["cells"] = static_cast<double>(cells);
}

BENCHMARK(BM_FillSmallSheet)
    ->ArgNames({"rows", "columns"})
    ->Args({1, 10})
    ->Args({100, 20})
    ->Args({1000, 20})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
