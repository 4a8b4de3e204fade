#pragma once

#include <string>

namespace vdb {

// Oracle's ROUND(x, places): halves away from zero, judged on the value's
// decimal form with 15 significant digits, so that a double such as
// 1.149999999999999911 (the nearest one to 1.15) rounds like 1.15 does in
// Oracle's decimal arithmetic. Negative places round left of the point.
double OracleRound(double value, int places);

// Oracle's TRUNC(x, places): towards zero, judged the same way.
double OracleTrunc(double value, int places);

// Oracle's default conversion of a number to text (TO_CHAR without a format,
// or a number inside ||): no leading zero before the point (.5, -.25), no
// trailing zeros, 15 significant digits; scientific form (1.0E+40) only when
// the plain form would be longer than 40 characters.
void AppendOracleNumberText(double value, std::string& out);

}  // namespace vdb
