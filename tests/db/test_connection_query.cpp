// Connection and query: events in their order, closing, failures with the
// driver's message, navigation, bookmarks, and read-only access.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "db/sql_lines.h"
#include "support/temp_database.h"

namespace {

// Three rows with ids 1 to 3 give the navigation test a known record count and known names.
const char* kTable =
    "CREATE TABLE ITEMS (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(10));"
    "INSERT INTO ITEMS VALUES (1, 'one'), (2, 'two'), (3, 'three');";

// Reads the whole file as raw bytes, so two reads can be compared to show the file was not
// changed.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Members are built in declaration order, so db_ exists before the connection and queries that use
// its path. They are destroyed in reverse order, so the queries go first, then the connection,
// then the database.
class ConnectionQuery : public ::testing::Test {
protected:
    ConnectionQuery() : db_(kTable) {
        // The server set here replaces whatever was set before Open. This is why the first test
        // can set a server string that is not a database and still connect.
        connection_.SetBeforeConnect([this](vdb::Connection& c) {
            log_.push_back("before-connect");
            c.SetServer(db_.path());  // the handler may still change the server
        });
        connection_.SetAfterConnect([this](vdb::Connection&) { log_.push_back("after-connect"); });
        connection_.SetAfterDisconnect([this](vdb::Connection&) { log_.push_back("after-disconnect"); });
        // Both queries share the same two-line SELECT. The name is captured by value, so each
        // query logs under its own label.
        for (auto* q : {&first_, &second_}) {
            const std::string name = q == &first_ ? "first" : "second";
            q->SetConnection(&connection_);
            q->Sql().Add("SELECT id, name");
            q->Sql().Add("FROM items ORDER BY id");
            q->SetAfterOpen([this, name](vdb::Query&) { log_.push_back(name + " after-open"); });
            q->SetAfterClose([this, name](vdb::Query&) { log_.push_back(name + " after-close"); });
        }
    }

    testsupport::TempDatabase db_;
    std::vector<std::string> log_;
    vdb::Connection connection_;
    vdb::Query first_;
    vdb::Query second_;
};

// The expected log shows that a second Open on an open connection or query adds no events. Closing
// the connection closes its queries in the order they were opened, before after-disconnect fires,
// and the later Close adds nothing.
TEST_F(ConnectionQuery, EventsRunInOrderAndClosingTheConnectionClosesItsQueriesFirst) {
    connection_.SetServer("nothing:set:yet");
    connection_.Close();  // not open: nothing happens
    connection_.Open();
    connection_.Open();  // already open: nothing happens
    first_.Open();
    second_.Open();
    first_.Open();
    connection_.Close();
    connection_.Close();
    EXPECT_EQ(log_, (std::vector<std::string>{"before-connect", "after-connect", "first after-open",
                                              "second after-open", "first after-close", "second after-close",
                                              "after-disconnect"}));
    EXPECT_FALSE(first_.Active());
    EXPECT_FALSE(connection_.Connected());
}

// The temporary connection has no before-connect handler, so its server must already carry the
// "sqlite:" form.
TEST_F(ConnectionQuery, DestroyingAConnectedConnectionClosesLikeClose) {
    {
        vdb::Connection temporary;
        temporary.SetServer("sqlite:" + db_.path());
        temporary.SetAfterDisconnect(
            [this](vdb::Connection&) { log_.push_back("temporary after-disconnect"); });
        first_.SetConnection(&temporary);
        temporary.Open();
        first_.Open();
    }
    EXPECT_EQ(log_, (std::vector<std::string>{"first after-open", "first after-close",
                                              "temporary after-disconnect"}));
    // Leaving the scope detaches first_ from the destroyed connection, so a later Open fails
    // instead of reaching a dangling pointer.
    EXPECT_EQ(first_.GetConnection(), nullptr);
    EXPECT_THROW(first_.Open(), vdb::Error);
}

// For each bad server the test expects the driver's text inside the error, and expects the
// connection to stay closed without after-connect firing.
TEST_F(ConnectionQuery, ConnectFailuresCarryTheDriversMessageAndLeaveTheConnectionClosed) {
    struct Case {
        std::string server;
        std::string message;
    };
    const Case cases[] = {
        // Port 1 on loopback: nothing listens there, so the connect is refused at once.
        {"127.0.0.1:1:dbqtl", "Cannot reach Oracle server 127.0.0.1:1"},
        {db_.dir().string() + "/missing.db", "unable to open database file"},
        {"sqlite:", "neither host:port:service nor an SQLite database"},
        // A URI is never read as one: no options can reach SQLite this way.
        {"sqlite:file:" + db_.path() + "?immutable=1", "unable to open database file"},
        {"just some text", "neither host:port:service nor an SQLite database"},
    };
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the Open below.
    std::ofstream(db_.dir() / "garbage.sqlite") << "this is not a database file at all, not at all";
    for (const Case& c : cases) {
        vdb::Connection connection;
        connection.SetServer(c.server);
        bool after_connect = false;
        connection.SetAfterConnect([&](vdb::Connection&) { after_connect = true; });
        try {
            connection.Open();
            ADD_FAILURE() << "connected to " << c.server;
        } catch (const vdb::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(connection.Connected());
        EXPECT_FALSE(after_connect);
    }
    vdb::Connection garbage;
    garbage.SetServer((db_.dir() / "garbage.sqlite").string());
    try {
        garbage.Open();
        ADD_FAILURE() << "opened a file that is no database";
    } catch (const vdb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos) << e.what();
    }
}

// The unknown column is reported upper-cased and in quotes. The query stays inactive, and the log
// shows that no query event fired for the failure or for the later refused opens.
TEST_F(ConnectionQuery, QueryErrorsLeaveTheQueryClosedWithoutEvents) {
    connection_.Open();
    first_.Sql().Clear();
    first_.Sql().Add("SELECT nosuch FROM items");
    try {
        first_.Open();
        ADD_FAILURE();
    } catch (const vdb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"NOSUCH\": invalid identifier"), std::string::npos);
    }
    EXPECT_FALSE(first_.Active());
    vdb::Query orphan;
    orphan.Sql().Add("SELECT id FROM items");
    EXPECT_THROW(orphan.Open(), vdb::Error);
    connection_.Close();
    EXPECT_THROW(second_.Open(), vdb::Error);  // connection closed
    EXPECT_EQ(log_, (std::vector<std::string>{"before-connect", "after-connect", "after-disconnect"}));
}

// FieldByName matches "Name" and "id" to the lower-case columns, so lookups ignore case. The mark
// is taken on the second record, so going back to it must show "two".
TEST_F(ConnectionQuery, NavigationBookmarksAndControls) {
    connection_.Open();
    first_.Open();
    ASSERT_EQ(first_.RecordCount(), 3);
    EXPECT_FALSE(first_.Eof());
    EXPECT_EQ(first_.FieldByName("Name").AsText(), "one");
    first_.Next();
    vdb::Bookmark mark = first_.GetBookmark();
    first_.Next();
    first_.Next();  // past the last: Eof, staying on the last record
    EXPECT_TRUE(first_.Eof());
    EXPECT_EQ(first_.FieldByIndex(1).AsText(), "three");
    first_.GotoBookmark(mark);
    EXPECT_FALSE(first_.Eof());
    EXPECT_EQ(first_.FieldByIndex(1).AsText(), "two");
    first_.FreeBookmark(mark);
    EXPECT_THROW(first_.GotoBookmark(mark), vdb::Error);

    // Disabling counts up: after two disables, one enable still leaves controls disabled.
    first_.DisableControls();
    first_.DisableControls();
    first_.EnableControls();
    EXPECT_TRUE(first_.ControlsDisabled());
    first_.EnableControls();
    EXPECT_FALSE(first_.ControlsDisabled());

    // FindField reports a missing name with nullptr, while FieldByName and FieldByIndex throw.
    // Index 2 is one past the two columns.
    EXPECT_EQ(first_.FindField("missing"), nullptr);
    EXPECT_THROW(first_.FieldByName("missing"), vdb::Error);
    EXPECT_THROW(first_.FieldByIndex(2), vdb::Error);
    EXPECT_EQ(&first_.FieldByName("id"), &first_.FieldByIndex(0));

    first_.Close();
    EXPECT_THROW(first_.RecordCount(), vdb::Error);
    EXPECT_EQ(first_.FieldCount(), 0);
}

// Opening and reading with two queries must leave the file byte for byte as it was, and must leave
// no journal or WAL file next to it.
TEST_F(ConnectionQuery, TheDatabaseFileIsNeverWritten) {
    const std::string before = FileBytes(db_.path());
    connection_.Open();
    first_.Open();
    second_.Sql().SetText("SELECT COUNT(*) n FROM items");
    second_.Open();
    EXPECT_EQ(second_.FieldByIndex(0).AsText(), "3");
    connection_.Close();
    EXPECT_EQ(FileBytes(db_.path()), before);
    EXPECT_FALSE(std::filesystem::exists(db_.path() + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(db_.path() + "-wal"));
}

// SetText splits at CRLF, LF or a lone CR, so "\r\n\r\n" yields an empty line. Text ends every
// line, including the last, with CRLF, and SetText("") leaves no lines.
TEST(SqlLines, TextJoinsWithCrLfAndSetTextSplitsAtAnyLineBreak) {
    vdb::SqlLines lines;
    lines.SetText("a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    vdb::SqlLines more;
    more.Add("x");
    lines.Clear();
    lines.AddStrings(more);
    lines.AddStrings(more);
    EXPECT_EQ(lines.Text(), "x\r\nx\r\n");
    lines.SetText("");
    EXPECT_EQ(lines.Count(), 0u);
}

}  // namespace
