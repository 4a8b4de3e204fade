#pragma once

#include <string>
#include <string_view>

namespace velora::update {

// Why the program at `program_path` (Windows path, UTF-8) cannot be replaced
// through the batch script, as a log line; empty when it can. Refused: "!"
// (the script runs with delayed expansion, whose escapes not every cmd reads
// alike), characters outside ASCII (cmd reads the script in the console's
// code page, not the one it is written in), control characters and '"'.
std::string SelfReplaceBatchRefusal(std::string_view program_path, std::string_view new_file_path);

// The replacement script for the program at `program_path` and its new
// build at `new_file_path`: the template's thirteen lines (see
// SelfDeleteBatchTemplate), with two differences. The markers are filled in
// one pass, each value escaped for a quoted cmd argument ("%" doubled), so
// neither a marker text nor "%", "^" or "&" in a path changes what a line
// does; and the new build is started by its full path
// (start "" "<program_path>"), so it starts whatever the script's working
// folder. Only for paths SelfReplaceBatchRefusal accepts.
std::string SelfReplaceBatch(std::string_view publisher_label, std::string_view program_path,
                             std::string_view new_file_path);

}  // namespace velora::update
