/*
 * Stores a query's SQL as separate lines. Text puts CR LF after each line and SetText splits it
 * back, so SetText(Text()) restores the same lines when no line itself holds a CR or LF.
 */
#include "db/sql_lines.h"

namespace vdb {

void SqlLines::AddStrings(const SqlLines& other) {
    lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

std::string SqlLines::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void SqlLines::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        lines_.emplace_back(text.substr(start, end - start));
        if (end < text.size()) {
            // A CR directly followed by LF counts as one break; without this step the LF would
            // start an extra empty line.
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
            ++end;
        }
        start = end;
    }
}

}  // namespace vdb
