#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vdb {

// A query's SQL as a list of lines.
class SqlLines {
public:
    void Clear() { lines_.clear(); }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void AddStrings(const SqlLines& other);

    std::size_t Count() const { return lines_.size(); }
    const std::string& operator[](std::size_t index) const { return lines_[index]; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Every line followed by a carriage return and a line feed.
    std::string Text() const;
    // Splits at CR LF, CR or LF; a final line break adds no empty line.
    void SetText(std::string_view text);

private:
    std::vector<std::string> lines_;
};

}  // namespace vdb
