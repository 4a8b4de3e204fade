/*
 * Writes a compound file that holds one stream below the root entry. It emits the sectors in order
 * and writes the header last. Create reserves the 512-byte header sector, and CreateStream hands
 * out a Stream whose writes and patches go to WriteStreamBytes and PatchStreamBytes. Bytes collect
 * in head_ until the mini stream cutoff; after that they spill to the regular sectors right after
 * the header and go straight to the sink. Close plans a Layout from the final size, appends
 * padding or the mini stream, then the mini FAT, directory, FAT and DIFAT, and finally writes the
 * header at offset 0. Calls must run in this order: Create, then CreateStream at most once, then
 * writes, then Close.
 */
#include "workbook/compound_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "workbook/little_endian.h"
#include "workbook/xls_error.h"

namespace xls {
namespace {

constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniSectorSize = 64;
// One sector holds 128 four-byte sector ids.
constexpr std::size_t kEntriesPerSector = kSectorSize / 4;
// The header itself lists the first 109 FAT sectors; any further FAT sectors need DIFAT sectors.
constexpr std::size_t kHeaderDifatSlots = 109;
// The last entry of a DIFAT sector links to the next one.
constexpr std::size_t kFatIdsPerDifatSector = kEntriesPerSector - 1;
constexpr std::size_t kDirectoryEntrySize = 128;
constexpr std::size_t kMaxStreamNameLength = 31;
constexpr std::size_t kIoBufferSize = 64 * 1024;
// Writes this large go to the file as they are: copying them into the
// buffer first would cost more than the system call it saves.
constexpr std::size_t kDirectWriteSize = 16 * 1024;

constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;
constexpr std::uint8_t kColourBlack = 1;

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

using Sector = std::array<std::uint8_t, kSectorSize>;

// Rounds up, e.g. CeilDiv(10000, 512) = 20.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t divisor) { return (value + divisor - 1) / divisor; }

bool IsValidStreamName(std::u16string_view name) {
    // Refused names are empty ones, ones longer than 31 UTF-16 units, and ones containing NUL,
    // '/', '\\', ':' or '!'.
    if (name.empty() || name.size() > kMaxStreamNameLength) return false;
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c == u'\0' || c == u'/' || c == u'\\' || c == u':' || c == u'!';
    });
}

// A free directory entry: zero except for the three links.
void PutEmptyEntry(std::uint8_t* entry) {
    std::memset(entry, 0, kDirectoryEntrySize);
    // The left sibling, right sibling and child links at 68, 72 and 76 are set to no-stream.
    le::Put32(entry + 68, kNoStream);
    le::Put32(entry + 72, kNoStream);
    le::Put32(entry + 76, kNoStream);
}

// A used entry without siblings, black, no class id, zero times.
void PutEntry(std::uint8_t* entry, std::u16string_view name, std::uint8_t type, std::uint32_t child,
              std::uint32_t start, std::uint64_t size) {
    PutEmptyEntry(entry);
    for (std::size_t i = 0; i < name.size(); ++i) le::Put16(entry + 2 * i, name[i]);
    // The length field counts bytes including the terminating zero, which the memset left in
    // place, so "Root Entry" (10 units) gives 22.
    le::Put16(entry + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    entry[66] = type;
    entry[67] = kColourBlack;
    // The child link is at 76, the start sector at 116 and the 64-bit size at 120.
    le::Put32(entry + 76, child);
    le::Put32(entry + 116, start);
    le::Put64(entry + 120, size);
}

}  // namespace

// Where everything goes, in sector numbers (sector 0 follows the header):
// stream data (or the mini stream), mini FAT, directory, FAT, DIFAT.
struct CompoundFileWriter::Layout {
    bool mini = false;
    std::uint32_t data_sectors = 0;
    std::uint32_t mini_sectors = 0;
    std::uint32_t mini_fat_start = kEndOfChain;
    std::uint32_t mini_fat_sectors = 0;
    std::uint32_t directory_start = 0;
    std::uint32_t fat_start = 0;
    std::uint32_t fat_sectors = 0;
    std::uint32_t difat_start = kEndOfChain;
    std::uint32_t difat_sectors = 0;

    // The regions lie back to back, and the DIFAT comes last, so its end is the sector count.
    std::uint32_t TotalSectors() const { return fat_start + fat_sectors + difat_sectors; }

    // Each region before the FAT is one chain. For example, with 20 data sectors, sector 18 maps
    // to 19 and sector 19 maps to end-of-chain. The directory is a single sector. Ids past
    // TotalSectors pad out the last FAT sector as free.
    std::uint32_t FatEntry(std::uint32_t sector) const {
        const auto chain = [sector](std::uint32_t first, std::uint32_t count) {
            return sector + 1 == first + count ? kEndOfChain : sector + 1;
        };
        if (sector < data_sectors) return chain(0, data_sectors);
        if (mini_fat_sectors != 0 && sector >= mini_fat_start && sector < mini_fat_start + mini_fat_sectors)
            return chain(mini_fat_start, mini_fat_sectors);
        if (sector == directory_start) return kEndOfChain;
        if (sector >= fat_start && sector < fat_start + fat_sectors) return kFatSect;
        if (sector >= fat_start + fat_sectors && sector < TotalSectors()) return kDifSect;
        return kFreeSect;
    }
};

class CompoundFileWriter::Stream final : public XLSOutputStream {
public:
    explicit Stream(CompoundFileWriter& owner) : owner_(owner) {}
    std::size_t Write(const void* data, std::size_t size) override {
        return owner_.WriteStreamBytes(data, size);
    }
    // Position is the count of stream bytes written so far, so patch offsets are relative to the
    // stream, not the file.
    std::uint64_t Position() const override { return owner_.stream_size_; }
    bool Patch(std::uint64_t offset, const void* data, std::size_t size) override {
        return owner_.PatchStreamBytes(offset, data, size);
    }

private:
    CompoundFileWriter& owner_;
};

CompoundFileWriter::CompoundFileWriter() = default;

CompoundFileWriter::~CompoundFileWriter() {
    // A writer left open is closed here; the result is lost.
    if (sink_ != nullptr) Close();
}

// The file of Create(path): an unbuffered file buffer opened by path (wide on
// Windows, so any name works), fed in blocks of kIoBufferSize. The sink
// gathers the blocks itself: the standard file buffer sends every write of a
// kilobyte or more straight to the system, which would be one call per
// 4 KB record chunk.
class CompoundFileWriter::FileSink final : public XLSFileSink {
public:
    // Turning off std::filebuf's own buffer leaves the batching to buffer_ alone.
    FileSink() : buffer_(std::make_unique<std::uint8_t[]>(kIoBufferSize)) { file_.pubsetbuf(nullptr, 0); }
    bool Open(const std::filesystem::path& path) {
        return file_.open(path, std::ios::out | std::ios::binary | std::ios::trunc) != nullptr;
    }
    bool Append(const void* data, std::size_t size) override {
        // A large write first drains the buffered bytes so the order is kept, then goes out
        // directly. A smaller write drains only when it will not fit: with 60 KB buffered, an 8 KB
        // write drains first, then is copied.
        if (size >= kDirectWriteSize) return Drain() && Put(data, size);
        if (size > kIoBufferSize - used_ && !Drain()) return false;
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
        return true;
    }
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        if (!Drain()) return false;
        // Pending bytes were drained first so they land before the seek. The current end is
        // remembered and restored afterwards so later Appends continue at the end of the file.
        const std::streampos end = file_.pubseekoff(0, std::ios::cur, std::ios::out);
        const auto position = static_cast<std::streamoff>(offset);
        return end != std::streampos(-1) && file_.pubseekpos(position, std::ios::out) == position &&
               Put(data, size) && file_.pubseekpos(end, std::ios::out) == end;
    }
    bool Close() {
        // The drain runs before the close, and both must succeed.
        const bool drained = Drain();
        return file_.close() != nullptr && drained;
    }

private:
    bool Put(const void* data, std::size_t size) {
        const auto count = static_cast<std::streamsize>(size);
        return file_.sputn(static_cast<const char*>(data), count) == count;
    }
    bool Drain() {
        const bool ok = used_ == 0 || Put(buffer_.get(), used_);
        // used_ is cleared even when the write failed.
        used_ = 0;
        return ok;
    }

    std::filebuf file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
};

bool CompoundFileWriter::Create(const std::filesystem::path& path) {
    if (sink_ != nullptr) throw XLSError("Compound file is already open");
    // An empty or unopenable path returns false without throwing. The sink is kept only after
    // Create(sink) succeeds; otherwise it is destroyed here.
    if (path.empty()) return false;
    auto sink = std::make_unique<FileSink>();
    if (!sink->Open(path)) return false;
    if (!Create(*sink)) return false;
    own_file_ = std::move(sink);
    return true;
}

bool CompoundFileWriter::Create(XLSFileSink& sink) {
    if (sink_ != nullptr) throw XLSError("Compound file is already open");
    // The per-file state is reset so the writer can be reused after Close.
    stream_.reset();
    stream_name_.clear();
    head_.clear();
    spilled_ = false;
    failed_ = false;
    stream_size_ = 0;
    sink_ = &sink;
    // The header is only known at the end; its place is kept so that the
    // sectors can be written in order.
    if (!WriteZeros(kSectorSize)) {
        // Clearing sink_ again leaves the writer not open.
        Reset();
        return false;
    }
    return true;
}

XLSOutputStream& CompoundFileWriter::CreateStream(std::u16string_view name) {
    if (sink_ == nullptr) throw XLSError("No compound file is open");
    if (stream_ != nullptr) throw XLSError("The compound file already holds a stream");
    if (!IsValidStreamName(name)) throw XLSError("Invalid stream name");
    stream_name_ = name;
    // Reserving up to the cutoff keeps head_ from reallocating while it collects the stream.
    head_.reserve(kMiniStreamCutoff);
    stream_ = std::make_unique<Stream>(*this);
    return *stream_;
}

bool CompoundFileWriter::Close() {
    if (sink_ == nullptr) return false;
    // A failed stream skips the trailer, but an owned file is still closed and Close returns
    // false.
    bool ok = !failed_ && WriteTrailer(PlanLayout());
    if (own_file_) ok = own_file_->Close() && ok;
    Reset();
    return ok;
}

void CompoundFileWriter::Reset() {
    // The stream object stays alive so that a reference a caller still holds
    // only sees failed writes.
    sink_ = nullptr;
    own_file_.reset();
    head_.clear();
    head_.shrink_to_fit();
}

std::size_t CompoundFileWriter::WriteStreamBytes(const void* data, std::size_t size) {
    // A closed or failed writer takes nothing and reports 0 bytes.
    if (sink_ == nullptr || failed_) return 0;
    // Comparing against the remaining room keeps the sum from overflowing.
    if (size > kMaxStreamSize - stream_size_) {
        failed_ = true;
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t rest = size;
    if (!spilled_) {
        // Before the spill, head_ takes only up to the cutoff; the rest of this write goes to the
        // sink after the spill.
        const std::size_t take = std::min(rest, kMiniStreamCutoff - head_.size());
        head_.insert(head_.end(), bytes, bytes + take);
        bytes += take;
        rest -= take;
        // A stream that reaches exactly the cutoff spills, so only streams shorter than the cutoff
        // stay in the mini stream.
        if (head_.size() == kMiniStreamCutoff && !SpillToSectors()) {
            failed_ = true;
            return 0;
        }
    }
    if (rest != 0 && !WriteRaw(bytes, rest)) {
        failed_ = true;
        return 0;
    }
    // stream_size_ counts every byte, whether buffered in head_ or already in the file.
    stream_size_ += size;
    return size;
}

bool CompoundFileWriter::PatchStreamBytes(std::uint64_t offset, const void* data, std::size_t size) {
    // A patch may only overwrite bytes already written. The size check subtracts, after offset <=
    // stream_size_ is known, so it cannot overflow.
    if (sink_ == nullptr || failed_ || offset > stream_size_ || size > stream_size_ - offset) return false;
    if (!spilled_) {
        // Until the spill, head_ holds every stream byte.
        std::memcpy(head_.data() + offset, data, size);
        return true;
    }
    // A spilled stream fills the sectors right after the header, in order.
    if (!sink_->WriteAt(kSectorSize + offset, data, size)) {
        // A failed patch marks the writer failed, so Close writes no trailer.
        failed_ = true;
        return false;
    }
    return true;
}

// The stream has reached the cutoff: it belongs in regular sectors, which
// start right after the header.
bool CompoundFileWriter::SpillToSectors() {
    spilled_ = true;
    // head_ becomes the first data sectors, and its memory is released because the bytes are now
    // in the file.
    const bool ok = WriteRaw(head_.data(), head_.size());
    head_.clear();
    head_.shrink_to_fit();
    return ok;
}

bool CompoundFileWriter::WriteRaw(const void* data, std::size_t size) { return sink_->Append(data, size); }

bool CompoundFileWriter::WriteZeros(std::size_t count) {
    static const Sector kZeros{};
    while (count != 0) {
        const std::size_t chunk = std::min(count, kZeros.size());
        if (!WriteRaw(kZeros.data(), chunk)) return false;
        count -= chunk;
    }
    return true;
}

CompoundFileWriter::Layout CompoundFileWriter::PlanLayout() const {
    Layout layout;
    layout.mini = !spilled_;
    if (layout.mini) {
        // A 100-byte stream needs 2 mini sectors. Their 128 bytes fit in 1 regular sector, and
        // their 8 bytes of mini FAT fit in 1 sector.
        layout.mini_sectors = static_cast<std::uint32_t>(CeilDiv(stream_size_, kMiniSectorSize));
        layout.data_sectors =
            static_cast<std::uint32_t>(CeilDiv(layout.mini_sectors * kMiniSectorSize, kSectorSize));
        layout.mini_fat_sectors = static_cast<std::uint32_t>(CeilDiv(layout.mini_sectors * 4, kSectorSize));
    } else {
        // A 10000-byte spilled stream needs 20 sectors.
        layout.data_sectors = static_cast<std::uint32_t>(CeilDiv(stream_size_, kSectorSize));
    }
    std::uint32_t next = layout.data_sectors;
    if (layout.mini_fat_sectors != 0) {
        layout.mini_fat_start = next;
        next += layout.mini_fat_sectors;
    }
    // The directory takes one sector, enough for its entries.
    layout.directory_start = next++;
    layout.fat_start = next;

    // The FAT must also cover its own sectors and the DIFAT's, so grow both
    // until they cover everything.
    std::uint64_t fat = 0;
    std::uint64_t difat = 0;
    // For example, with 20 data sectors the directory is at 20 and the FAT starts at 21. The first
    // pass counts 21 sectors and needs 1 FAT sector; the second counts 22, still needs 1, and
    // stops. A DIFAT appears only past 109 FAT sectors (above 13952 sectors), at 127 FAT ids per
    // DIFAT sector.
    for (;;) {
        const std::uint64_t total = next + fat + difat;
        const std::uint64_t need_fat = CeilDiv(total, kEntriesPerSector);
        const std::uint64_t need_difat =
            need_fat > kHeaderDifatSlots ? CeilDiv(need_fat - kHeaderDifatSlots, kFatIdsPerDifatSector) : 0;
        if (need_fat == fat && need_difat == difat) break;
        fat = need_fat;
        difat = need_difat;
    }
    layout.fat_sectors = static_cast<std::uint32_t>(fat);
    layout.difat_sectors = static_cast<std::uint32_t>(difat);
    if (difat != 0) layout.difat_start = layout.fat_start + layout.fat_sectors;
    return layout;
}

bool CompoundFileWriter::WriteTrailer(const Layout& layout) {
    // Sectors are written in their planned order. A spilled stream only needs zeros to fill its
    // last sector: 10000 bytes need 10240 - 10000 = 240. The header goes last through WriteAt,
    // since only now are its fields known.
    const bool ok = (layout.mini ? WriteMiniStream(layout)
                                 : WriteZeros(layout.data_sectors * kSectorSize - stream_size_)) &&
                    WriteMiniFat(layout) && WriteDirectory(layout) && WriteFat(layout) &&
                    WriteDifat(layout) && WriteHeader(layout);
    return ok;
}

bool CompoundFileWriter::WriteMiniStream(const Layout& layout) {
    // The mini stream, still in head_, is written now and padded to whole sectors: 100 bytes need
    // 412 zeros.
    return WriteRaw(head_.data(), head_.size()) &&
           WriteZeros(layout.data_sectors * kSectorSize - head_.size());
}

bool CompoundFileWriter::WriteMiniFat(const Layout& layout) {
    for (std::uint32_t s = 0; s < layout.mini_fat_sectors; ++s) {
        Sector sector;
        for (std::uint32_t i = 0; i < kEntriesPerSector; ++i) {
            // Each mini sector points to the next one, the last points to end-of-chain, and the
            // rest of the sector is free.
            const std::uint32_t mini = s * kEntriesPerSector + i;
            std::uint32_t entry = kFreeSect;
            if (mini < layout.mini_sectors) entry = mini + 1 == layout.mini_sectors ? kEndOfChain : mini + 1;
            le::Put32(sector.data() + 4 * i, entry);
        }
        if (!WriteRaw(sector.data(), sector.size())) return false;
    }
    return true;
}

bool CompoundFileWriter::WriteDirectory(const Layout& layout) {
    Sector sector;
    for (std::size_t i = 0; i < kSectorSize / kDirectoryEntrySize; ++i)
        PutEmptyEntry(sector.data() + i * kDirectoryEntrySize);

    // The root's start sector 0 and size mini_sectors*64 describe the mini stream container;
    // without mini sectors it is end-of-chain. Child 1 is the stream's entry.
    const bool has_stream = stream_ != nullptr;
    const bool has_mini_stream = layout.mini_sectors != 0;
    PutEntry(sector.data(), u"Root Entry", kTypeRoot, has_stream ? 1 : kNoStream,
             has_mini_stream ? 0 : kEndOfChain,
             static_cast<std::uint64_t>(layout.mini_sectors) * kMiniSectorSize);
    if (has_stream) {
        // The stream starts at sector 0 of whichever region holds it: mini sector 0 or regular
        // sector 0. An empty stream gets end-of-chain.
        const std::uint32_t start = stream_size_ == 0 ? kEndOfChain : 0;
        PutEntry(sector.data() + kDirectoryEntrySize, stream_name_, kTypeStream, kNoStream, start,
                 stream_size_);
    }
    return WriteRaw(sector.data(), sector.size());
}

bool CompoundFileWriter::WriteFat(const Layout& layout) {
    for (std::uint32_t s = 0; s < layout.fat_sectors; ++s) {
        Sector sector;
        for (std::uint32_t i = 0; i < kEntriesPerSector; ++i)
            le::Put32(sector.data() + 4 * i,
                      layout.FatEntry(static_cast<std::uint32_t>(s * kEntriesPerSector + i)));
        if (!WriteRaw(sector.data(), sector.size())) return false;
    }
    return true;
}

bool CompoundFileWriter::WriteDifat(const Layout& layout) {
    for (std::uint32_t s = 0; s < layout.difat_sectors; ++s) {
        Sector sector;
        for (std::uint32_t i = 0; i < kFatIdsPerDifatSector; ++i) {
            // DIFAT sector s lists FAT sectors from 109 + 127*s onward. Unused slots are free, and
            // the final slot links to the next DIFAT sector or ends the chain.
            const std::uint64_t fat_index = kHeaderDifatSlots + s * kFatIdsPerDifatSector + i;
            const std::uint32_t entry = fat_index < layout.fat_sectors
                                            ? layout.fat_start + static_cast<std::uint32_t>(fat_index)
                                            : kFreeSect;
            le::Put32(sector.data() + 4 * i, entry);
        }
        const std::uint32_t next = s + 1 < layout.difat_sectors ? layout.difat_start + s + 1 : kEndOfChain;
        le::Put32(sector.data() + 4 * kFatIdsPerDifatSector, next);
        if (!WriteRaw(sector.data(), sector.size())) return false;
    }
    return true;
}

bool CompoundFileWriter::WriteHeader(const Layout& layout) {
    Sector header{};
    std::copy(kSignature.begin(), kSignature.end(), header.begin());
    le::Put16(header.data() + 24, 0x003E);  // minor version
    le::Put16(header.data() + 26, 0x0003);  // major version 3: 512-byte sectors
    le::Put16(header.data() + 28, 0xFFFE);  // little-endian byte order mark
    le::Put16(header.data() + 30, 9);       // sector size 2^9
    le::Put16(header.data() + 32, 6);       // mini sector size 2^6
    // 40: directory sector count, always 0 in version 3.
    le::Put32(header.data() + 44, layout.fat_sectors);
    // Offsets 44 to 72 hold the FAT count, directory start, mini stream cutoff, mini FAT start and
    // count, and DIFAT start and count.
    le::Put32(header.data() + 48, layout.directory_start);
    le::Put32(header.data() + 56, kMiniStreamCutoff);
    le::Put32(header.data() + 60, layout.mini_fat_start);
    le::Put32(header.data() + 64, layout.mini_fat_sectors);
    le::Put32(header.data() + 68, layout.difat_start);
    le::Put32(header.data() + 72, layout.difat_sectors);
    // The header holds the first 109 FAT sector ids; the remaining slots are free.
    for (std::uint32_t i = 0; i < kHeaderDifatSlots; ++i)
        le::Put32(header.data() + 76 + 4 * i, i < layout.fat_sectors ? layout.fat_start + i : kFreeSect);
    // Overwrites the zero placeholder that Create reserved at the start of the file.
    return sink_->WriteAt(0, header.data(), header.size());
}

}  // namespace xls
