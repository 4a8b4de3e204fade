#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velora {

namespace platform {
class NewFile;
}

// Writes a file so that it appears complete or not at all: the bytes go to a
// new temporary file in the target's folder, and Commit renames it over the
// target (replacing an existing file of that name in one step). Until
// Commit, and when anything fails, the target is untouched, and the
// temporary file is removed when the object goes.
//
// Errors are EExportError with the platform's file error naming the target:
// 'Cannot create file "/x/y.csv". Permission denied'.
class TReplacingFile {
public:
    explicit TReplacingFile(std::string target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Appends bytes; they reach the file in large blocks.
    void Write(std::string_view bytes);
    // Writes what is buffered, makes the file durable, closes it and renames
    // it to the target.
    void Commit();

    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }

private:
    void Flush();
    [[noreturn]] void Fail(const char* what, const std::string& reason);

    std::string target_;
    std::string temporary_;
    std::string buffer_;
    std::unique_ptr<platform::NewFile> file_;
    bool committed_ = false;
};

// A temporary name in the folder of `target` for a file that is renamed to
// the target when complete: hidden, with ".part-<process>-<attempt>" before
// the target's extension (writers that choose the format by the extension
// still see it): ".KORDAN-MASTER-x.part-4711-0.xls".
std::string TemporaryNameFor(const std::string& target, unsigned attempt);

// Creates a new empty temporary file for `target` (never an existing file or
// link: the name is taken exclusively) and returns it open, and its name.
// EExportError naming the target when no file can be created there.
std::unique_ptr<platform::NewFile> CreateTemporaryFile(const std::string& target, std::string* temporary);

// Renames a complete temporary file over the target; EExportError naming
// the target when that fails (the temporary file is then removed).
void MoveIntoPlace(const std::string& temporary, const std::string& target);

}  // namespace velora
