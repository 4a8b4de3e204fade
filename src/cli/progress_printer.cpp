/*
 * Shows export progress either as one bar redrawn in place or as one line per quarter step. Phase
 * closes any open bar and resets the shown values, so the next Update always draws. Update turns
 * position and max into a clamped percent before choosing bar or line. Finish writes the newline
 * that closes the bar, and the destructor calls it too.
 */
#include "cli/progress_printer.h"

#include <utility>

namespace velora::cli {
namespace {

constexpr int kBarWidth = 30;

// Keeps the result within 0 to 100. A max of zero or less counts as done, so an empty phase shows
// 100%.
int Percent(std::int64_t position, std::int64_t max) {
    if (max <= 0) return 100;
    if (position <= 0) return 0;
    if (position >= max) return 100;
    return static_cast<int>(position * 100 / max);
}

}  // namespace

void ProgressPrinter::Phase(std::string label) {
    Finish();
    label_ = std::move(label);
    shown_percent_ = -1;
    shown_position_ = -1;
}

void ProgressPrinter::Update(std::int64_t position, std::int64_t max) {
    const int percent = Percent(position, max);
    if (terminal_) {
        // Redraw when the bar or the percentage moves: a few hundred times a
        // phase at most, whatever the number of records.
        if (percent == shown_percent_ && position != max) return;
        // A repeated call with the same position draws nothing, even the final call at max.
        if (position == shown_position_) return;
        DrawBar(percent, position, max);
    } else {
        // Rounds down to a quarter: 1234 of 2742 is 45%, so the step is 25. A line prints only
        // when the step rises above the last one printed, and the -1 set by Phase lets the first
        // 0% line through.
        const int step = percent / 25 * 25;
        if (step <= shown_percent_) return;
        std::fprintf(stream_, "%s: %d%% (%lld/%lld)\n", label_.c_str(), step,
                     static_cast<long long>(position), static_cast<long long>(max));
        std::fflush(stream_);
        shown_percent_ = step;
    }
    shown_position_ = position;
}

void ProgressPrinter::DrawBar(int percent, std::int64_t position, std::int64_t max) {
    // With a width of 30, 45% fills 13 cells (1350/100 rounded down) and leaves 17 dots.
    const int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    // \r returns to the start of the line, and \x1b[K erases whatever was left from a longer
    // earlier draw.
    std::fprintf(stream_, "\r%-15s [%s] %3d%%  %lld/%lld\x1b[K", label_.c_str(), bar.c_str(), percent,
                 static_cast<long long>(position), static_cast<long long>(max));
    std::fflush(stream_);
    shown_percent_ = percent;
    bar_open_ = true;
}

void ProgressPrinter::Finish() {
    if (!bar_open_) return;
    std::fputc('\n', stream_);
    std::fflush(stream_);
    bar_open_ = false;
}

}  // namespace velora::cli
