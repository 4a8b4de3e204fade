/*
 * Supplies the word lists the demo generator picks from, each a function-local static vector built
 * on its first call and returned by reference, so the references stay valid for the rest of the
 * program. Random::Pick takes an index modulo the list size, so none of these lists may be empty.
 */
#include "demo/demo_names.h"

namespace demo {

const std::vector<std::string>& PersonFirstNames() {
    static const std::vector<std::string> k = {
        "Budi",    "Siti", "Agus",  "Dewi",    "Joko",  "Sri",   "Ahmad", "Rina",    "Hendra", "Wati",
        "Bambang", "Yuli", "Eko",   "Lestari", "Dedi",  "Nur",   "Rudi",  "Fitri",   "Andi",   "Ratna",
        "Slamet",  "Ayu",  "Wahyu", "Indah",   "Teguh", "Putri", "Hadi",  "Kartika", "Imam",   "Maya"};
    return k;
}

const std::vector<std::string>& PersonLastNames() {
    static const std::vector<std::string> k = {"Santoso",  "Wijaya",  "Saputra", "Hidayat",  "Kurniawan",
                                               "Setiawan", "Pratama", "Siregar", "Nasution", "Simanjuntak",
                                               "Harahap",  "Gunawan", "Susanto", "Lubis",    "Wibowo",
                                               "Purnomo",  "Hakim",   "Rahman",  "Utomo",    "Halim"};
    return k;
}

// Customer names join a prefix, a first name and maybe a last name, at most 30 characters.
const std::vector<std::string>& ShopPrefixes() {
    static const std::vector<std::string> k = {"TOKO", "WARUNG",  "UD",     "CV", "MINIMARKET",
                                               "KIOS", "TOSERBA", "GROSIR", "PT", "KOPERASI"};
    return k;
}

// Addresses from a street, number and city are at most 38 characters, well within the 80 that Fit
// allows.
const std::vector<std::string>& Streets() {
    static const std::vector<std::string> k = {
        "Jl. Merdeka",    "Jl. Sudirman",   "Jl. Diponegoro", "Jl. Gajah Mada",  "Jl. Ahmad Yani",
        "Jl. Pahlawan",   "Jl. Veteran",    "Jl. Pemuda",     "Jl. Hayam Wuruk", "Jl. Imam Bonjol",
        "Jl. Raya Bogor", "Jl. Pasar Baru", "Gg. Mawar",      "Jl. Kartini",     "Jl. Cendrawasih"};
    return k;
}

const std::vector<std::string>& Cities() {
    static const std::vector<std::string> k = {
        "Jakarta Timur", "Bandung", "Surabaya", "Semarang",   "Medan",     "Makassar", "Bekasi", "Tangerang",
        "Depok",         "Bogor",   "Malang",   "Yogyakarta", "Palembang", "Denpasar", "Solo"};
    return k;
}

// Names built as kind, variant and pack size are at most 36 characters, so Fit never shortens them
// to the 80 or 40 allowed.
const std::vector<std::string>& ProductKinds() {
    static const std::vector<std::string> k = {
        "Mie Instan Goreng", "Mie Instan Kuah", "Kopi Bubuk",     "Kopi Susu Sachet", "Teh Celup",
        "Teh Botol",         "Gula Pasir",      "Minyak Goreng",  "Beras Premium",    "Susu Kental Manis",
        "Sabun Mandi Cair",  "Sabun Batang",    "Sampo",          "Pasta Gigi",       "Deterjen Bubuk",
        "Kecap Manis",       "Saus Sambal",     "Biskuit Kelapa", "Wafer Coklat",     "Air Mineral",
        "Tepung Terigu",     "Margarin",        "Sarden Kaleng",  "Kerupuk Udang",    "Permen Jahe"};
    return k;
}

const std::vector<std::string>& ProductVariants() {
    static const std::vector<std::string> k = {
        "Original",   "Pedas",       "Ayam Bawang", "Soto", "Rendang", "Melati", "Vanila", "Coklat",
        "Strawberry", "Jeruk Nipis", "Lavender",    "Mint", "Extra",   "Hemat",  "Premium"};
    return k;
}

// Also stored alone in a column cut to 10 characters; the longest entry has 6.
const std::vector<std::string>& PackSizes() {
    static const std::vector<std::string> k = {"85g", "200g", "250g",  "500g",   "1kg",
                                               "5kg", "25s",  "50s",   "100ml",  "450ml",
                                               "1L",  "2L",   "600ml", "10x20g", "12x1L"};
    return k;
}

// Picked for about 12 percent of invoice headers and bound without Fit, so the line breaks and the
// leading and trailing spaces reach the database unchanged.
const std::vector<std::string>& Remarks() {
    static const std::vector<std::string> k = {
        "kirim pagi",
        "bayar tunai",
        "titip \"bon\" ke kasir",
        "jangan kirim hari Jum'at",
        "retur: barang rusak\r\ndiganti minggu depan",
        "alamat baru:\tJl. Melati 3",
        "path C:\\KORDAN\\ORDER\\",
        "harga lama 'promo'",
        "catatan:\nbaris kedua\nbaris ketiga",
        "diskon 5%; bonus 1 karton",
        "café & résumé – nota №7",
        "   spasi di depan dan belakang   ",
    };
    return k;
}

// Only the first customers can receive these, one per position; the 64-character entry exceeds the
// 60 allowed for customer names and is cut by Fit after "SELALU UN".
const std::vector<std::string>& AwkwardShopNames() {
    static const std::vector<std::string> k = {
        "TOKO MAMA'S",       "WARUNG \"BAROKAH\"",
        "UD SUMBER\\REJEKI", "TOKO SËNDANG JAYA",
        "KIOS Ñ'ÁNDÉ",       "TOSERBA SUMBER MAKMUR SEJAHTERA ABADI SENTOSA JAYA SELALU UNTUNG",
        "CV\tTAB DI NAMA",   "TOKO 88 | CABANG 2",
    };
    return k;
}

}  // namespace demo
