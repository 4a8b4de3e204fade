#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velora::cli {

// Shows the export's progress on a stream: on a terminal one bar redrawn in
// place ("sales file  [#########...........]  45%  1234/2742"); otherwise a
// plain line at 0, 25, 50, 75 and 100 percent, so logs stay short.
class ProgressPrinter {
public:
    ProgressPrinter(std::FILE* stream, bool terminal) : stream_(stream), terminal_(terminal) {}
    ~ProgressPrinter() { Finish(); }
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

    // Starts a new phase under this label (ends a bar still drawn).
    void Phase(std::string label);
    void Update(std::int64_t position, std::int64_t max);
    // Ends the bar line, if one is drawn, so that other output starts on a
    // line of its own.
    void Finish();

private:
    void DrawBar(int percent, std::int64_t position, std::int64_t max);

    std::FILE* stream_;
    bool terminal_;
    std::string label_;
    int shown_percent_ = -1;
    std::int64_t shown_position_ = -1;
    bool bar_open_ = false;
};

}  // namespace velora::cli
