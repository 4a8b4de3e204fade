#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/dataset.h"
#include "db/date_time.h"

namespace velora {

// The sales file's name: "KORDAN-PENJUALAN-", the period, ".csv". A single
// day is its file date (KORDAN-PENJUALAN-2017-03-25.csv); a range is
// "<start> to <end>-<time>" with the time as FileTimeText gives it
// (KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv), the dates as given
// even when the start lies after the end.
std::string SalesFileName(vdb::DateTime start_date, vdb::DateTime end_date, std::string_view time_text);

// Checks the target folder text and creates it with every missing parent.
// Returns the folder with a path separator appended. Raises EExportError
// "Direktori tidak boleh kosong" for an empty text, "Force directories
// gagal" when it cannot be created, and "Direktori tidak ada => <text>" when
// it still is no folder.
std::string PrepareTargetFolder(std::string_view folder);

// Appends the value text of a field at the dataset's current record, in the
// first rule that applies: "NULL" for a null; a number's text form with ","
// made "." then escaped; a date-only field by FormatExportDate, a time-only
// field by FormatExportTime, a date-and-time field by FormatExportDateTime,
// anything else as its text form, each escaped. The text stays UTF-8.
void AppendValueText(vdb::Field& field, std::string& out);

// Progress of a long step: position of max.
using TProgressEvent = std::function<void(std::int64_t position, std::int64_t max)>;

// Writes the records of an open dataset to `path`: the header of the field
// display names (not escaped), then one line per record from the first,
// values joined by `separator` (never before the first or after the last
// value, and not escaped inside values). Every line ends in CR LF; the text
// is Windows-1252 (characters it lacks become "?"). Lines are streamed to a
// temporary file in the same folder, renamed to `path` when complete: an
// existing file is only ever replaced by a complete one, and a failure
// leaves no partial file. Progress: (0, records), one step per record, then
// (records, records). Returns the number of records written; the dataset
// ends past its last record.
std::int64_t WriteSalesFile(vdb::Dataset& dataset, const std::string& path, std::string_view separator,
                            const TProgressEvent& progress = {});

}  // namespace velora
