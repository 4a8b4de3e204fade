// The server text, the connect descriptor and the listener's NV texts.

#include <gtest/gtest.h>

#include <string>

#include "db/errors.h"
#include "db/oracle/connect_descriptor.h"

namespace {

using namespace vdb::oracle;

// ParseServerText splits host:port:service, and an optional leading tcps field in either case sets
// tls. The last case shows that three fields always mean host, port and service, even when the
// host is named tcp.
TEST(ConnectDescriptor, ServerTextIsHostPortService) {
    struct Case {
        std::string text;
        std::string host;
        std::uint16_t port;
        std::string service;
        // Defaults to false so the plain TCP cases can leave it out.
        bool tls = false;
    };
    const Case cases[] = {
        {"localhost:1521:dbqtl", "localhost", 1521, "dbqtl"},
        {"db-01.example.com:65535:ORCL.example.com", "db-01.example.com", 65535, "ORCL.example.com"},
        {"10.0.0.7:1:X", "10.0.0.7", 1, "X"},
        {"tcps:db.example.com:2484:dbqtl", "db.example.com", 2484, "dbqtl", true},
        {"TCPS:10.0.0.7:2484:X", "10.0.0.7", 2484, "X", true},
        {"tcp:1521:dbqtl", "tcp", 1521, "dbqtl"},  // a host that happens to be called tcp
    };
    // Every field is compared separately, with the input text as the failure message.
    for (const Case& c : cases) {
        const ServerAddress a = ParseServerText(c.text);
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
        EXPECT_EQ(a.service, c.service) << c.text;
        EXPECT_EQ(a.tls, c.tls) << c.text;
    }
}

// Each bad text must throw vdb::Error whose what() matches the expected message exactly, quoting
// the input as given.
TEST(ConnectDescriptor, BadServerTextsSayWhatIsWrong) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Ports must be whole numbers from 1 to 65535, so 0, 65536 and trailing letters are rejected.
    // A parenthesis or space in the host or service is refused and quoted, so it never reaches the
    // built descriptor.
    const Case cases[] = {
        {"localhost:1521", "Server \"localhost:1521\" is not host:port:service"},
        {":1521:dbqtl", "Server \":1521:dbqtl\" has no host; expected host:port:service"},
        {"h::dbqtl", "Server \"h::dbqtl\" has no port; expected host:port:service"},
        {"h:1521:", "Server \"h:1521:\" has no service name; expected host:port:service"},
        {"h:0:s", "Server \"h:0:s\": port \"0\" is not a number from 1 to 65535"},
        {"h:65536:s", "Server \"h:65536:s\": port \"65536\" is not a number from 1 to 65535"},
        {"h:15x:s", "Server \"h:15x:s\": port \"15x\" is not a number from 1 to 65535"},
        // Text that would rewrite the descriptor never reaches it.
        {"h:1521:s)(SID=other",
         "Server \"h:1521:s)(SID=other\": the service name contains a character that is "
         "not allowed there (')')"},
        {"h(x=1):1521:s",
         "Server \"h(x=1):1521:s\": the host contains a character that is not allowed there ('(')"},
        {"h:1521:a b",
         "Server \"h:1521:a b\": the service name contains a character that is not allowed there (' ')"},
    };
    for (const Case& c : cases) {
        // ADD_FAILURE, unlike FAIL, records a text that parsed without an exception and still lets
        // the remaining cases run.
        try {
            ParseServerText(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const vdb::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// BuildDescriptor nests ADDRESS and CONNECT_DATA. ServiceForm chooses the SERVICE_NAME or SID key,
// tls switches PROTOCOL from TCP to TCPS, and the three ClientIdentity fields fill PROGRAM, HOST
// and USER in that order.
TEST(ConnectDescriptor, DescriptorForServiceNameAndSid) {
    const ServerAddress address{"dbhost", 1521, "dbqtl"};
    const ClientIdentity client{"velora", "pc7", "anna"};
    EXPECT_EQ(
        BuildDescriptor(address, ServiceForm::kServiceName, client),
        "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=dbqtl)"
        "(CID=(PROGRAM=velora)(HOST=pc7)(USER=anna))))");
    EXPECT_EQ(BuildDescriptor(address, ServiceForm::kSid, client),
              "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SID=dbqtl)"
              "(CID=(PROGRAM=velora)(HOST=pc7)(USER=anna))))");
    const ServerAddress tls{"dbhost", 2484, "dbqtl", true};
    EXPECT_EQ(
        BuildDescriptor(tls, ServiceForm::kServiceName, client),
        "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCPS)(HOST=dbhost)(PORT=2484))(CONNECT_DATA=(SERVICE_NAME=dbqtl)"
        "(CID=(PROGRAM=velora)(HOST=pc7)(USER=anna))))");
}

// Program, machine and OS user go straight into the descriptor, so each must be non-empty and free
// of parentheses, equals signs, spaces and quotes.
TEST(ConnectDescriptor, LocalIdentityCarriesNoNvSyntax) {
    const ClientIdentity id = LocalClientIdentity();
    for (const std::string& part : {id.program, id.machine, id.os_user}) {
        EXPECT_FALSE(part.empty());
        EXPECT_EQ(part.find_first_of("()= '\""), std::string::npos) << part;
    }
}

// FindNvValue matches the name without regard to case ("port" finds PORT) and only as a whole name
// (HOSTNAME is skipped). It trims spaces around the value. A nested list, a missing name, an empty
// value or an unterminated pair all give "".
TEST(ConnectDescriptor, NvValues) {
    const std::string address = "(ADDRESS=(PROTOCOL=TCP)(HOST=node2)(PORT=1600))";
    struct Case {
        std::string text;
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        {address, "HOST", "node2"},
        {address, "port", "1600"},
        {address, "ADDRESS", ""},  // not a plain value
        {address, "SID", ""},
        {"(DESCRIPTION=(TMP=)(ERR=12514))", "TMP", ""},
        {"( HOST = spaced )", "HOST", "spaced"},
        {"(HOSTNAME=a)(HOST=b)", "HOST", "b"},
        {"(HOST=unterminated", "HOST", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FindNvValue(c.text, c.name), c.value) << c.text << " " << c.name;
}

// RefuseMessage names the service for 12514 and the SID for 12505, with the listener's host and
// port; 12519 gets a general refusal text.
TEST(ConnectDescriptor, RefuseMessages) {
    const ServerAddress address{"dbhost", 1521, "dbqtl"};
    EXPECT_EQ(
        RefuseMessage(12514, address),
        "ORA-12514: Cannot connect to database. Service dbqtl is not registered with the listener at host "
        "dbhost port 1521.");
    EXPECT_EQ(
        RefuseMessage(12505, address),
        "ORA-12505: Cannot connect to database. SID dbqtl is not registered with the listener at host dbhost "
        "port 1521.");
    EXPECT_EQ(RefuseMessage(12519, address),
              "ORA-12519: Cannot connect to database. The listener at host dbhost port 1521 refused the "
              "connection.");
}

}  // namespace
