#pragma once
// Numbers as plain decimal text, the way users and peers read them back.

#include <string>

namespace morvane {

// The shortest decimal text that reads back as the same double, never with an exponent;
// a value without fractional part keeps one digit after the point: 30 gives "30.0",
// 1e21 gives "1000000000000000000000.0", 1e-6 gives "0.000001". Not-finite values give
// "NaN", "inf" or "-inf".
std::string plain_decimal(double value);

}  // namespace morvane
