/*
 * Fills a new SQLite file with seeded distributor data: a memo table, salesmen, customers,
 * products, and invoices with their lines and tax details. WriteDemoDatabase builds the file under
 * a temporary name inside one transaction and renames it when done. Generator draws every value
 * from one Random stream and writes rows through Row, which binds parameters in column order to
 * statements that Database owns. Products run before Invoices because invoice lines pick from the
 * stored product list.
 */
#include "demo/demo_generator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "db/date_time.h"
#include "db/sqlite/kordan_schema.h"
#include "demo/demo_names.h"
#include "demo/demo_random.h"

namespace demo {
namespace {

// At most `length` characters (UTF-8), as the declared VARCHAR2 allows.
std::string Fit(const std::string& text, std::size_t length) {
    // Counts only lead bytes, skipping continuation bytes (10xxxxxx), so a multi-byte letter is
    // never split: Fit("ÑA", 1) counts Ñ, skips its second byte and stops at A, returning the two
    // bytes of Ñ.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == length) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

// Zero-pads the number to at least `digits` digits after the prefix: Code("C", 42, 5) gives
// "C00042", and a longer number keeps all its digits.
std::string Code(const char* prefix, std::int64_t number, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%0*lld", prefix, digits, static_cast<long long>(number));
    return buf;
}

std::string IsoDate(std::int64_t millis) { return vdb::FormatIsoDateTime(millis); }

// Owns the connection and every statement it prepares, finalizing them before closing; a failing
// call throws the connection's error message.
class Database {
public:
    explicit Database(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            Fail();
    }
    ~Database() {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail();
        statements_.push_back(stmt);
        return stmt;
    }
    [[noreturn]] void Fail() const { throw std::runtime_error(sqlite3_errmsg(db_)); }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Binds values in order and runs an INSERT.
class Row {
public:
    // Each bind advances i_ first, so parameters count from 1 and calls must follow the table's
    // column order; one call too many or too few shifts every later column.
    Row(Database& db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Row& Text(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as Fit's result can be
        // passed.
        sqlite3_bind_text(stmt_, ++i_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Row& TextOrNull(bool present, const std::string& v) { return present ? Text(v) : Null(); }
    Row& Int(std::int64_t v) {
        sqlite3_bind_int64(stmt_, ++i_, v);
        return *this;
    }
    // Money held as whole cents, stored as the NUMBER(15,2) value.
    Row& Cents(std::int64_t cents) {
        // Whole amounts bind as integers and the rest as reals: 12300 cents binds 123, 12345 binds
        // 123.45, and -12345 binds -123.45 since its remainder is -45.
        if (cents % 100 == 0) return Int(cents / 100);
        sqlite3_bind_double(stmt_, ++i_, static_cast<double>(cents) / 100.0);
        return *this;
    }
    Row& Real(double v) {
        sqlite3_bind_double(stmt_, ++i_, v);
        return *this;
    }
    Row& Null() {
        sqlite3_bind_null(stmt_, ++i_);
        return *this;
    }
    void Insert() {
        // Reset and cleared bindings let the statement take the next row, and i_ returns to 0 so
        // it starts again at parameter 1.
        if (sqlite3_step(stmt_) != SQLITE_DONE) db_.Fail();
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        i_ = 0;
    }

private:
    Database& db_;
    sqlite3_stmt* stmt_;
    int i_ = 0;
};

struct Product {
    std::string code;
    std::int64_t price1 = 0;  // small unit, cents, tax included
    std::int64_t price2 = 0;
    std::int64_t price3 = 0;
    int ppn = 11;  // percent; -1 when not set
};

std::string PersonName(Random& r) { return r.Pick(PersonFirstNames()) + " " + r.Pick(PersonLastNames()); }

class Generator {
public:
    Generator(const DemoOptions& options, Database& db) : o_(options), db_(db), r_(options.seed) {}

    DemoSummary Run() {
        DemoSummary s;
        // Counts grow with the line count inside fixed bounds: 1000 lines give 1000/5000 + 3 = 3
        // salesmen and 1000/40 + 5 = 30 customers.
        s.salesmen = std::clamp<std::int64_t>(o_.lines / 5000 + 3, 3, 60);
        s.customers = std::clamp<std::int64_t>(o_.lines / 40 + 5, 5, 20000);
        s.products = o_.products;
        // Order matters: each step consumes the shared random stream and Invoices reads products_,
        // so reordering changes every later value for a seed.
        Memos();
        Salesmen(s.salesmen);
        Customers(s.customers);
        Products(s.products);
        s.invoices = Invoices(s.customers, s.salesmen);
        s.lines = o_.lines;
        return s;
    }

private:
    void Memos() {
        Row row(db_, db_.Prepare("INSERT INTO FMEMO VALUES (?, ?)"));
        row.Text("KODEDIST").Text(Code("DST", static_cast<std::int64_t>(o_.seed % 1000), 3)).Insert();
        row.Text("COMPANYNAME").Text("PT Sumber Rejeki Nusantara").Insert();
        row.Text("ALAMAT").Text("Jl. Industri Raya No. 8, Bekasi").Insert();
        row.Text("NPWP").Null().Insert();
    }

    void Salesmen(std::int64_t count) {
        Row row(db_, db_.Prepare("INSERT INTO FSLS VALUES (?, ?)"));
        // Run keeps the count at least 3, so S03 always exists and is the salesman with a NULL
        // name.
        for (std::int64_t i = 1; i <= count; ++i) {
            // One salesman without a name, as real masters have.
            row.Text(Code("S", i, 2)).TextOrNull(i != 3, Fit(PersonName(r_), 40)).Insert();
        }
    }

    void Customers(std::int64_t count) {
        Row row(db_, db_.Prepare("INSERT INTO FCUSTMST VALUES (?, ?, ?)"));
        const auto& awkward = AwkwardShopNames();
        for (std::int64_t i = 1; i <= count; ++i) {
            std::string name;
            // Only the first customers, up to the size of AwkwardShopNames, can take one of those
            // names, each with an 80 percent chance; the rest are built from random parts.
            if (i <= static_cast<std::int64_t>(awkward.size()) && r_.Percent(80))
                name = awkward[static_cast<std::size_t>(i - 1)];
            else
                name = r_.Pick(ShopPrefixes()) + " " + r_.Pick(PersonFirstNames()) +
                       (r_.Percent(40) ? " " + r_.Pick(PersonLastNames()) : "");
            const std::string address =
                r_.Pick(Streets()) + " No. " + std::to_string(r_.Between(1, 250)) + ", " + r_.Pick(Cities());
            row.Text(Code("C", i, 5))
                .TextOrNull(!r_.Percent(1), Fit(name, 60))
                .TextOrNull(!r_.Percent(8), Fit(address, 80))
                .Insert();
        }
    }

    void Products(std::int64_t count) {
        // 27 placeholders filled by the chain below in column order; MWEEKNO is the 15th, SORTNO
        // the 16th and the tax percent the 26th.
        Row row(db_, db_.Prepare("INSERT INTO FMASTER VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (std::int64_t i = 1; i <= count; ++i) {
            Product p;
            p.code = Code("P", i, 5);
            const std::string kind = r_.Pick(ProductKinds());
            const std::string name = kind + " " + r_.Pick(ProductVariants()) + " " + r_.Pick(PackSizes());
            const int per_middle = static_cast<int>(r_.Pick(std::vector<std::int64_t>{6, 10, 12}));
            const int per_large = per_middle * static_cast<int>(r_.Between(2, 8));
            // Small-unit price in cents from 15.00 to 4000.99: 2350 * 100 + 45 gives 235045, and
            // with per_middle 12 price2 becomes 2820540 (28205.40).
            p.price1 = r_.Between(15, 4000) * 100 + (r_.Percent(30) ? r_.Between(1, 99) : 0);
            p.price2 = p.price1 * per_middle;
            p.price3 = p.price1 * per_large;
            // Tax is NULL for about 3 percent of products, then 0 for 15 percent of the rest,
            // otherwise 10 or 11 in roughly equal shares.
            p.ppn = r_.Percent(3) ? -1 : r_.Percent(15) ? 0 : r_.Percent(50) ? 10 : 11;
            // Buying price of a large unit at 80 to 95 percent of its selling price, truncated to
            // whole cents by integer division.
            const std::int64_t buy3 = p.price3 * r_.Between(80, 95) / 100;
            row.Text(p.code)
                .Text(Fit(name, 80))
                .Text(Code("SUP", r_.Between(1, 25), 3))
                .Text(Code("PL", r_.Between(1, 12), 2))
                .Text(Code("BR", r_.Between(1, 40), 3))
                .TextOrNull(r_.Percent(60), Code("SB", r_.Between(1, 90), 3))
                .TextOrNull(r_.Percent(30), Code("SB", r_.Between(1, 90), 3))
                .TextOrNull(r_.Percent(50), Code("FL", r_.Between(1, 20), 2))
                .Text(Code("K", r_.Between(1, 15), 2))
                .Text(r_.Pick(std::vector<std::string>{"BOX", "DUS", "SAK", "BTL", "PCS"}))
                .Text(Fit(r_.Pick(PackSizes()), 10))
                .Text(Fit(kind, 40))
                .TextOrNull(r_.Percent(40), Fit(name, 40))
                .Null();
            if (r_.Percent(70))
                row.Int(r_.Between(1, 52));
            else
                row.Null();  // MWEEKNO
            row.Int(i);      // SORTNO
            row.Text("PCS")
                .TextOrNull(r_.Percent(80), "PAK")
                .Text("KRT")
                .Int(per_middle)
                .Int(per_large)
                .Cents(buy3)
                .Cents(p.price1)
                .Cents(p.price2)
                .Cents(p.price3);
            if (p.ppn < 0)
                row.Null();
            else
                row.Int(p.ppn);
            // The last column is NULL for about 20 percent of products, otherwise 0.005 to 25.000
            // in steps of 0.001.
            if (r_.Percent(20))
                row.Null();
            else
                row.Real(static_cast<double>(r_.Between(5, 25000)) / 1000.0);
            row.Insert();
            products_.push_back(p);
        }
    }

    std::int64_t Invoices(std::int64_t customers, std::int64_t salesmen) {
        Row header(db_,
                   db_.Prepare("INSERT INTO FJUAL_H VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Row line(db_, db_.Prepare("INSERT INTO FJUAL_D1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Row detail(db_, db_.Prepare("INSERT INTO FJUAL_D4 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const std::int64_t first_day = vdb::DaysFromCivil(2017, 1, 1);
        const std::int64_t days = vdb::DaysFromCivil(2018, 12, 31) - first_day + 1;
        std::int64_t written = 0, invoices = 0;
        while (written < o_.lines) {
            ++invoices;
            const bool is_return = r_.Percent(3);
            const std::string type = is_return ? "R" : "J";
            const std::string slsno = Code("S", r_.Between(1, salesmen), 2);
            const std::string orderno = Code(is_return ? "RO" : "SO", invoices, 8);
            // Dates follow the invoice numbers through the two years.
            const std::int64_t day = first_day + (invoices * 7919) % days;
            // The day above advances 7919 days per invoice modulo 730: invoice 1 lands 619 days
            // after the first, invoice 2 at 508; 7919 shares no factor with 730, so 730
            // consecutive invoices each get a different day.
            std::int64_t invdate = day * vdb::kMillisPerDay;
            if (r_.Percent(5)) invdate += r_.Between(8 * 3600, 17 * 3600) * 1000;  // a time of day
            const std::int64_t top = r_.Pick(std::vector<std::int64_t>{0, 7, 14, 30, 45});
            // Capping at the lines still to write makes the total exactly o_.lines: with 5 lines
            // left and a draw of 9, this invoice gets 5.
            const std::int64_t count = std::min<std::int64_t>(r_.Between(1, 12), o_.lines - written);
            const int sign = is_return ? -1 : 1;

            std::int64_t subtotal = 0, disc1_total = 0, disc2_total = 0, promo_total = 0;
            for (std::int64_t n = 1; n <= count; ++n) {
                const Product& p = products_[static_cast<std::size_t>(
                    r_.Between(0, static_cast<std::int64_t>(products_.size()) - 1))];
                const std::int64_t qty = sign * r_.Between(1, 48);
                // Line amount in cents: 3 units at 235045 give 705135, and a return of 3 gives
                // -705135.
                const std::int64_t brut = qty * p.price1;
                subtotal += brut;
                const std::string returcode = is_return ? "R" : "N";
                line.Text(type)
                    .Text(slsno)
                    .Text(orderno)
                    .Int(n)
                    .Text(p.code)
                    .Text(returcode)
                    .Int(qty)
                    .Cents(p.price1)
                    .Cents(p.price2)
                    .Cents(p.price3)
                    .Cents(brut)
                    .Insert();
                // Such a line still counts in the subtotal but adds no discount, so header
                // discount totals cover only lines that have a detail row.
                if (r_.Percent(10)) continue;  // no tax detail row for this line
                // Discounts are whole-cent percentages of brut, truncated toward zero: 2 percent
                // of 705135 is 14102.
                const std::int64_t disc1 = r_.Percent(40) ? brut * r_.Between(1, 5) / 100 : 0;
                // disc2 and promo can be set to 0 or left NULL, so both forms appear; the inner
                // Percent draw happens only when the column is set.
                const bool disc2_set = r_.Percent(70);
                const std::int64_t disc2 = disc2_set && r_.Percent(20) ? brut * r_.Between(1, 3) / 100 : 0;
                const bool promo_set = r_.Percent(85);
                const std::int64_t promo = promo_set && r_.Percent(15) ? brut * r_.Between(2, 10) / 100 : 0;
                disc1_total += disc1;
                disc2_total += disc2;
                promo_total += promo;
                detail.Text(type).Text(slsno).Text(orderno).Int(n).Text(p.code).Text(returcode);
                if (p.ppn < 0)
                    detail.Null();
                else
                    detail.Int(p.ppn);
                detail.Cents(disc1);
                if (disc2_set)
                    detail.Cents(disc2);
                else
                    detail.Null();
                if (promo_set)
                    detail.Cents(promo);
                else
                    detail.Null();
                detail.Insert();
            }
            written += count;
            const bool draft = r_.Percent(1);  // not yet invoiced: no number
            const std::string invno = Code(is_return ? "RTR" : "INV", invoices, 7);
            header.Text(type)
                .Text(slsno)
                .Text(orderno)
                .TextOrNull(!draft, invno)
                .Text(IsoDate(invdate))
                .Text(IsoDate(day * vdb::kMillisPerDay + top * vdb::kMillisPerDay))
                .TextOrNull(!r_.Percent(1), Code("C", r_.Between(1, customers), 5))
                .TextOrNull(r_.Percent(35), Code("PO/", r_.Between(1, 999999), 6))
                .TextOrNull(r_.Percent(12), r_.Pick(Remarks()))
                .Cents(subtotal)
                .Cents(disc1_total)
                .Cents(disc2_total)
                .Cents(promo_total);
            if (r_.Percent(50))
                header.Null();
            else
                header.Int(0);
            // Net of the three discount totals: 100000 - 3000 - 0 - 5000 cents gives 92000, bound
            // as 920.
            header.Cents(subtotal - disc1_total - disc2_total - promo_total).Insert();
        }
        return invoices;
    }

    const DemoOptions& o_;
    Database& db_;
    Random r_;
    std::vector<Product> products_;
};

}  // namespace

DemoSummary WriteDemoDatabase(const DemoOptions& options) {
    namespace fs = std::filesystem;
    if (options.lines < 1) throw std::runtime_error("--lines must be at least 1");
    if (options.products < 1) throw std::runtime_error("--products must be at least 1");
    // An existing output is never overwritten, and a .part left by an earlier run is deleted
    // before building.
    if (fs::exists(options.out)) throw std::runtime_error("File already exists: " + options.out);
    const std::string temporary = options.out + ".part";
    fs::remove(temporary);
    DemoSummary summary;
    try {
        Database db(temporary);
        // With journaling and syncing off, a crash mid-write can leave a damaged .part; the next
        // run deletes it at the start.
        db.Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 8192;");
        db.Exec(vdb::KordanSchemaSql());
        db.Exec("BEGIN");
        Generator generator(options, db);
        summary = generator.Run();
        db.Exec("COMMIT");
        db.Exec("ANALYZE");
    } catch (...) {
        fs::remove(temporary);
        throw;
    }
    // Renamed only after Database has left scope, so its statements are finalized and the file is
    // closed.
    fs::rename(temporary, options.out);
    return summary;
}

}  // namespace demo
