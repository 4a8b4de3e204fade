#pragma once

#include <string_view>

#include "db/date_time.h"

namespace velora::cli {

// A date given on the command line: dd/mm/yyyy (as the window's date
// entries show it) or YYYY-MM-DD. Raises std::invalid_argument with a
// message naming the text and both forms.
vdb::DateTime ParseCliDate(std::string_view text);

// Midnight of today, local time.
vdb::DateTime Today();

}  // namespace velora::cli
