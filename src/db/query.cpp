/*
 * Query runs its SQL through the connection's session, keeps the whole RowSet with a RowCursor
 * over it and builds one QueryField per column; navigation only moves record_ and eof_ over the
 * held rows. Attach and Detach keep the connection's list of queries in step with connection_. The
 * fields and the cursor read rows_, so Open builds them after it, and Close and the destructor
 * drop them before it.
 */
#include "db/query.h"

#include <cctype>

#include "db/errors.h"

namespace vdb {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

Query::Query(Connection* connection) { SetConnection(connection); }

// The fields and the cursor refer to rows_, so they go first; the destructor does not call Close,
// so the after-close handler is not raised.
Query::~Query() {
    cursor_.reset();
    rows_.reset();
    fields_.clear();
    if (connection_ != nullptr) connection_->Detach(this);
}

void Query::SetConnection(Connection* connection) {
    // Setting the same connection keeps an open query open; any other change closes it before it
    // leaves the old connection.
    if (connection == connection_) return;
    Close();
    if (connection_ != nullptr) connection_->Detach(this);
    connection_ = connection;
    if (connection_ != nullptr) connection_->Attach(this);
}

void Query::Open() {
    // An open query is not re-run, so SQL changes need Close and Open.
    if (Active()) return;
    if (connection_ == nullptr) throw Error("Query has no connection");
    if (!connection_->Connected()) throw Error("Connection is not open");
    const std::string text = sql_.Text();
    std::unique_ptr<RowSet> rows;
    try {
        rows = connection_->session()->Execute(text);
    } catch (...) {
        // ExecutedSql shows the failed statement too; rows_ is untouched, so the query stays
        // closed.
        executed_sql_ = connection_->session()->LastStatement();
        throw;
    }
    executed_sql_ = connection_->session()->LastStatement();
    rows_ = std::move(rows);
    cursor_ = std::make_unique<RowCursor>(*rows_);
    for (std::size_t i = 0; i < rows_->column_count(); ++i)
        fields_.push_back(std::make_unique<QueryField>(*this, i));
    record_ = 0;
    // An empty result opens on record 0 with Eof already set.
    eof_ = rows_->row_count() == 0;
    if (after_open_) after_open_(*this);
}

void Query::Close() {
    if (!Active()) return;
    fields_.clear();
    cursor_.reset();
    rows_.reset();
    record_ = 0;
    eof_ = true;
    if (after_close_) after_close_(*this);
}

void Query::RequireActive() const {
    if (!Active()) throw Error("Cannot perform this operation on a closed dataset");
}

std::int64_t Query::RecordCount() const {
    RequireActive();
    return rows_->row_count();
}

void Query::First() {
    RequireActive();
    record_ = 0;
    eof_ = rows_->row_count() == 0;
}

void Query::Next() {
    RequireActive();
    if (record_ + 1 < rows_->row_count())
        ++record_;
    else
        eof_ = true;
}

void Query::GotoBookmark(const Bookmark& bookmark) {
    RequireActive();
    // Accepts records 0 to row_count - 1, plus 0 on an empty result: with 3 rows, record 3 throws;
    // with 0 rows, record 0 is accepted.
    if (bookmark.record < 0 || bookmark.record > rows_->row_count() ||
        (bookmark.record == rows_->row_count() && bookmark.record != 0))
        throw Error("Record not found");
    record_ = bookmark.record;
    // Eof is cleared after the jump unless the result is empty.
    eof_ = rows_->row_count() == 0;
}

const RowSet::Cell& Query::CurrentCell(std::size_t column) const {
    static const RowSet::Cell kNull;
    // rows_ is used without RequireActive, so callers must only read while the query is open; an
    // empty result gives one shared NULL cell.
    if (rows_->row_count() == 0) return kNull;
    return cursor_->At(record_, column);
}

void Query::EnableControls() {
    // Surplus calls stop at zero; each DisableControls needs its own EnableControls.
    if (controls_disabled_ > 0) --controls_disabled_;
}

QueryField& Query::FieldByIndex(int index) {
    if (index < 0 || index >= FieldCount())
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    return *fields_[static_cast<std::size_t>(index)];
}

QueryField* Query::FindField(std::string_view name) {
    for (auto& field : fields_) {
        // Names match case-insensitively, and the first match wins when columns share a name.
        if (EqualsNoCase(field->Name(), name)) return field.get();
    }
    return nullptr;
}

QueryField& Query::FieldByName(std::string_view name) {
    QueryField* field = FindField(name);
    if (field == nullptr) throw Error("Field '" + std::string(name) + "' not found");
    return *field;
}

}  // namespace vdb
