#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/date_time.h"
#include "db/field_kind.h"
#include "db/variant.h"

namespace vdb {

// One column of a dataset's open result, read at the dataset's current
// record. Text is 8-bit (UTF-8 for the embedded database).
class Field {
public:
    virtual ~Field() = default;

    virtual const std::string& Name() const = 0;
    virtual const std::string& DisplayName() const = 0;
    virtual const std::string& DisplayLabel() const = 0;
    virtual FieldKind Kind() const = 0;

    virtual bool IsNull() const = 0;
    // Text form: numbers in the shortest general form with up to 15
    // significant digits and "." (1234.5, 100, 0.1); texts unchanged; dates
    // dd/mm/yyyy, date-times dd/mm/yyyy hh:nn:ss without the time at midnight;
    // Booleans True/False; null gives "".
    virtual std::string AsText() const = 0;
    virtual void AppendText(std::string& out) const = 0;
    // Day serial (see date_time.h); 0 for null; throws for non-date kinds.
    virtual DateTime AsDateTime() const = 0;
    virtual Variant AsVariant() const = 0;
    // 0 for null; throws for values that are not numbers.
    virtual double AsDouble() const = 0;

    virtual int DisplayWidth() const = 0;         // characters
    virtual std::string DisplayText() const = 0;  // text form under the display format
    virtual std::string EditText() const = 0;
    virtual const std::string& DisplayFormat() const = 0;  // "" when none
    virtual Alignment GetAlignment() const = 0;
    virtual bool Visible() const = 0;
};

// A position in a dataset's result to return to later.
struct Bookmark {
    std::int64_t record = -1;
};

// A dataset with fields: what the sales writer, the dataset-to-worksheet
// export and the preview grid walk.
class Dataset {
public:
    virtual ~Dataset() = default;

    virtual bool Active() const = 0;
    virtual std::int64_t RecordCount() const = 0;
    // 0-based index of the current record (RecordCount() when past the end).
    virtual std::int64_t RecordIndex() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;

    virtual Bookmark GetBookmark() const = 0;
    virtual void GotoBookmark(const Bookmark& bookmark) = 0;
    virtual void FreeBookmark(Bookmark& bookmark) = 0;

    // Bound controls (a grid) stop following record moves while disabled;
    // calls nest.
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual bool ControlsDisabled() const = 0;

    virtual int FieldCount() const = 0;
    // 0-based, in select-list order; throws vdb::Error for a bad index.
    virtual Field& FieldByIndex(int index) = 0;
    // Letter case ignored; FindField gives nullptr, FieldByName throws.
    virtual Field* FindField(std::string_view name) = 0;
    virtual Field& FieldByName(std::string_view name) = 0;
};

}  // namespace vdb
