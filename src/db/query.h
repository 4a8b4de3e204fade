#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/dataset.h"
#include "db/query_field.h"
#include "db/row_set.h"
#include "db/sql_lines.h"

namespace vdb {

// A query over a connection: SQL as lines, open (runs the SQL and holds all
// result rows), close, navigation and fields. Open raises after-open; Close
// raises after-close when the query was open. Changes to the SQL take effect
// at the next Open.
class Query : public Dataset {
public:
    using Event = std::function<void(Query&)>;

    explicit Query(Connection* connection = nullptr);
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void SetConnection(Connection* connection);
    Connection* GetConnection() const { return connection_; }

    SqlLines& Sql() { return sql_; }
    const SqlLines& Sql() const { return sql_; }

    void SetAfterOpen(Event handler) { after_open_ = std::move(handler); }
    void SetAfterClose(Event handler) { after_close_ = std::move(handler); }

    // Does nothing when already open. Throws vdb::Error with the database's
    // message; the query then stays closed.
    void Open();
    void Close();
    bool Active() const override { return rows_ != nullptr; }

    // The statement as last sent to the database (translated for the
    // embedded database).
    const std::string& ExecutedSql() const { return executed_sql_; }

    std::int64_t RecordCount() const override;
    std::int64_t RecordIndex() const override { return record_; }
    void First() override;
    // At the last record Next sets Eof and stays on that record.
    void Next() override;
    bool Eof() const override { return eof_; }

    Bookmark GetBookmark() const override { return {record_}; }
    void GotoBookmark(const Bookmark& bookmark) override;
    void FreeBookmark(Bookmark& bookmark) override { bookmark.record = -1; }

    void DisableControls() override { ++controls_disabled_; }
    void EnableControls() override;
    bool ControlsDisabled() const override { return controls_disabled_ > 0; }

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    QueryField& FieldByIndex(int index) override;
    QueryField* FindField(std::string_view name) override;
    QueryField& FieldByName(std::string_view name) override;

    // The open result, for readers that walk it directly.
    const RowSet* Rows() const { return rows_.get(); }
    // A column of the current record (NULL when the result is empty).
    const RowSet::Cell& CurrentCell(std::size_t column) const;

private:
    friend class Connection;
    void RequireActive() const;

    Connection* connection_ = nullptr;
    SqlLines sql_;
    Event after_open_;
    Event after_close_;
    std::unique_ptr<RowSet> rows_;
    mutable std::unique_ptr<RowCursor> cursor_;
    std::vector<std::unique_ptr<QueryField>> fields_;
    std::string executed_sql_;
    std::int64_t record_ = 0;
    bool eof_ = true;
    int controls_disabled_ = 0;
};

}  // namespace vdb
