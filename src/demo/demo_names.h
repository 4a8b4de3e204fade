#pragma once

#include <string>
#include <vector>

namespace demo {

// Word lists for realistic Indonesian distributor data.
const std::vector<std::string>& PersonFirstNames();
const std::vector<std::string>& PersonLastNames();
const std::vector<std::string>& ShopPrefixes();  // TOKO, WARUNG, UD, ...
const std::vector<std::string>& Streets();
const std::vector<std::string>& Cities();
const std::vector<std::string>& ProductKinds();     // "Kopi Bubuk", "Mie Instan Goreng", ...
const std::vector<std::string>& ProductVariants();  // "Original", "Pedas", ...
const std::vector<std::string>& PackSizes();        // "200g", "1L", ...
// Remarks as operators type them, with quotes, backslashes, tabs and line
// breaks among them.
const std::vector<std::string>& Remarks();
// Names that break naive writers: quotes, backslashes, non-ASCII letters,
// long names.
const std::vector<std::string>& AwkwardShopNames();

}  // namespace demo
