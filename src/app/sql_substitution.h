#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/sql_lines.h"

namespace velora {

// One marker text of a template and what takes its place.
struct TSqlMarker {
    std::string marker;
    std::string replacement;
};

// Replaces every occurrence of each marker, letter case ignored (ASCII), in
// `text` in one pass from left to right: at each position the first marker
// of the list that matches there is replaced, and scanning goes on after it.
// A replacement is never scanned again, so a filter text that happens to
// hold another marker (or makes one together with the text around it) stays
// inside its own quotes. An empty marker is ignored.
std::string ReplaceMarkers(std::string_view text, const std::vector<TSqlMarker>& markers);

// The substitution on a query's SQL: the lines joined with CR LF after every
// line, the markers replaced as above, and the text split at line breaks
// into lines again.
void SubstituteMarkers(vdb::SqlLines& sql, const std::vector<TSqlMarker>& markers);

}  // namespace velora
