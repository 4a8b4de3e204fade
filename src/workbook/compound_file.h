#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/file_sink.h"
#include "workbook/xls_stream.h"

namespace xls {

// Writes a compound file ([MS-CFB] version 3, 512-byte sectors) holding one
// stream in its root storage - all a BIFF8 workbook needs.
//
// The stream is written as it comes: its first 4096 bytes are held back until
// it is known whether it stays below the mini stream cutoff; a larger stream
// then goes straight to consecutive sectors, so memory use stays flat for any
// stream size. Close() appends the allocation tables and the directory and
// writes the header last.
//
// Usage: Create(path) -> CreateStream(u"Workbook") -> Write... -> Close().
// An I/O failure never shows as success: a short Write() count, and Close()
// returns false. A file left by a failed write or close is incomplete.
class CompoundFileWriter {
public:
    // Streams this large or larger live in regular sectors, smaller ones in
    // the mini stream.
    static constexpr std::uint32_t kMiniStreamCutoff = 4096;
    // Version 3 files keep stream sizes in 32 bits.
    static constexpr std::uint64_t kMaxStreamSize = 0xFFFFFFFFu;

    CompoundFileWriter();
    // Completes an open file like Close() does; the result is lost.
    ~CompoundFileWriter();

    CompoundFileWriter(const CompoundFileWriter&) = delete;
    CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

    // Creates the file, replacing an existing one. False when it cannot be
    // created (missing folder, no permission, ...). Throws XLSError when a
    // file is already open.
    bool Create(const std::filesystem::path& path);
    // Writes the compound file into `sink` instead, which must start empty
    // and outlive the writer's use of it; Close() leaves it to its owner.
    bool Create(XLSFileSink& sink);

    // Creates the one stream of the root storage, empty and positioned at 0.
    // The stream stays owned by the writer and is usable until Close().
    // Throws XLSError without an open file, for a second stream, or for a
    // name that is empty, longer than 31 characters or contains / \ : !
    XLSOutputStream& CreateStream(std::u16string_view name);

    // Writes the remaining sectors and the header and closes the file. True
    // only when every byte reached the file and the file closed cleanly.
    // False as well when no file is open.
    bool Close();

    bool IsOpen() const { return sink_ != nullptr; }

private:
    class Stream;
    class FileSink;
    struct Layout;

    std::size_t WriteStreamBytes(const void* data, std::size_t size);
    bool PatchStreamBytes(std::uint64_t offset, const void* data, std::size_t size);
    bool SpillToSectors();
    bool WriteRaw(const void* data, std::size_t size);
    bool WriteZeros(std::size_t count);
    Layout PlanLayout() const;
    bool WriteTrailer(const Layout& layout);
    bool WriteMiniStream(const Layout& layout);
    bool WriteMiniFat(const Layout& layout);
    bool WriteDirectory(const Layout& layout);
    bool WriteFat(const Layout& layout);
    bool WriteDifat(const Layout& layout);
    bool WriteHeader(const Layout& layout);
    void Reset();

    XLSFileSink* sink_ = nullptr;
    std::unique_ptr<FileSink> own_file_;
    std::unique_ptr<Stream> stream_;
    std::u16string stream_name_;
    // The first bytes of the stream while it may still go to the mini stream.
    std::vector<std::uint8_t> head_;
    bool spilled_ = false;
    bool failed_ = false;
    std::uint64_t stream_size_ = 0;
};

}  // namespace xls
