// Writes fuzz seeds of server answers that oracle-test-server cannot give:
// column types outside its set, refusals and old servers. The answers are
// the driver tests' hand-written replies (tests/db_oracle/session_script.h),
// fitted to the fuzz conversation (user scott, password tiger, 3 rows per
// round trip, the conversation's three statements).
//
//   write_scripted_seeds OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "session_script.h"

namespace {

using namespace script;

bool Write(const std::string& dir, const char* name, const Server& server) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(server.bytes().data()),
              static_cast<std::streamsize>(server.bytes().size()));
    return static_cast<bool>(out);
}

// The first statement: UROWID, BOOLEAN and both intervals, then LOCAL TIME
// ZONE (the database at UTC+2), with more rows to fetch.
Ttc ShownAsTextReply() {
    Ttc t = Describe({{"RID", 208, 0, 0, 0},
                      {"FLAG", 252, 0, 0, 4},
                      {"YM", 182, 2, 0, 5},
                      {"DS", 183, 2, 6, 11},
                      {"SEEN", 231, 0, 6, 11}});
    t.U8(7).Bwl(Bytes{13}).Bwl(
        Bytes{0x01, 0x00, 0x01, 0x1F, 0x87, 0x00, 0x04, 0x00, 0x00, 0x08, 0xCB, 0x00, 0x00});
    t.Bwl(Bytes{0x01}).Bwl(Bytes{0x80, 0x00, 0x00, 0x02, 63});
    t.Bwl(Bytes{0x80, 0x00, 0x00, 0x01, 62, 63, 64, 0x9D, 0xCD, 0x65, 0x00});
    t.Raw({0x0B, 0x78, 0x7C, 0x06, 0x1E, 0x0B, 0x01, 0x01, 0x07, 0x5B, 0xCA, 0x00});
    t.U8(7).Bwl(Bytes{4}).Bwl(Bytes{0x02, 'a', 'b', 'c'}).Bwl(Bytes{0x00}).U8(0).U8(0).U8(0);
    t.Raw(EndOfCall(4, 2, 0, {}, 13, 0, 1403).bytes());  // a short error number alone
    return t;
}

// The second statement: JSON, VECTOR, an object and a REF CURSOR, refused.
Ttc RefusedTypesReply() {
    const Bytes inner = Describe({{"X", 2, 0, -127}}).bytes();
    Ttc t = Describe({{"DOC", 119, 0, 0, 4000},
                      {"EMB", 127, 0, 0, 4000},
                      {"ADDR", 109, 0, 0, 2000},
                      {"CUR", 102, 0, 0, 1}});
    t.U8(7).UB(1).UB(40).UB(8060).Bwl(Bytes(40, 0x5A)).Bwl(Bytes(20, 0xAB)).UB(0);
    t.UB(16).Bwl(Bytes(16, 0x01)).UB(0).UB(0).UB(1).UB(5).UB(0).Bwl(Bytes(5, 0x02));
    t.U8(1).Raw(Bytes(inner.begin() + 2, inner.end())).UB(9);
    t.Raw(EndOfCall(5, 1, 1403, "ORA-01403: no data found").bytes());
    return t;
}

Ttc LastRowsReply() {
    Ttc t;
    t.U8(7).Bwl(Bytes{4}).Bwl(Bytes{0x02, 0xFF}).Bwl(Bytes{0x00}).U8(0).U8(0).U8(0);
    t.Raw(EndOfCall(4, 3, 1403, "ORA-01403: no data found").bytes());
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_scripted_seeds OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    {
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply(62, 60));
        s.Data(Auth1Reply(true)).Data(Auth2Reply(kServerResponse12c));
        s.Data(ShownAsTextReply()).Data(LastRowsReply()).Data(RefusedTypesReply());
        s.Data(EndOfCall(0, 0, 942, "ORA-00942: table or view does not exist")).Data(Status());
        ok &= Write(dir, "scripted_column_types", s);
    }
    {
        Server s;
        s.Refuse(12660);
        ok &= Write(dir, "scripted_refused_for_encryption", s);
    }
    {
        Server s;
        s.Accept(0x00, 0x00);
        ok &= Write(dir, "scripted_network_options_on", s);
    }
    {
        Server s;
        s.Raw({0x00, 0x20, 0,    0,    kAccept, 0,    0,    0,    0x01, 0x3A, 0x08,
               0x01, 0x20, 0x00, 0xFF, 0xFF,    0x01, 0x00, 0x00, 0x00, 0x00, 0x20,
               0x41, 0x01, 0,    0,    0,       0,    0,    0,    0,    0});
        ok &= Write(dir, "scripted_server_11_2", s);
    }
    {
        Server s;
        s.Accept().Data(ProtocolReply(13)).Data(DataTypesReply());
        Ttc t;
        t.U8(8).UB(2).Pair("AUTH_SESSKEY", kSessionKey12c, 1).Pair("AUTH_VFR_DATA", kSalt12c, 0x939);
        t.Raw(Status().bytes());
        s.Data(t);
        ok &= Write(dir, "scripted_10g_verifier", s);
    }
    if (!ok) std::fprintf(stderr, "write_scripted_seeds: cannot write to %s\n", dir.c_str());
    return ok ? 0 : 1;
}
