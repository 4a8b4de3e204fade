/*
 * Replaces template markers in one left-to-right pass, matching them without regard to ASCII
 * letter case. SubstituteMarkers applies this to a query's whole text through its SqlLines.
 */
#include "app/sql_substitution.h"

#include <cstddef>

namespace velora {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesAt(std::string_view text, std::size_t at, std::string_view marker) {
    // The subtraction cannot wrap because callers pass `at` below the text size; an empty marker
    // never matches, so the scan always advances.
    if (marker.empty() || text.size() - at < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (AsciiUpper(text[at + i]) != AsciiUpper(marker[i])) return false;
    }
    return true;
}

const TSqlMarker* MarkerAt(std::string_view text, std::size_t at, const std::vector<TSqlMarker>& markers) {
    // List order decides between markers that match at the same position: the earlier one wins,
    // even when it is shorter.
    for (const TSqlMarker& m : markers) {
        if (MatchesAt(text, at, m.marker)) return &m;
    }
    return nullptr;
}

}  // namespace

std::string ReplaceMarkers(std::string_view text, const std::vector<TSqlMarker>& markers) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (const TSqlMarker* m = MarkerAt(text, at, markers)) {
            result += m->replacement;
            at += m->marker.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

void SubstituteMarkers(vdb::SqlLines& sql, const std::vector<TSqlMarker>& markers) {
    sql.SetText(ReplaceMarkers(sql.Text(), markers));
}

}  // namespace velora
