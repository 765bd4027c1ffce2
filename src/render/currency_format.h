#pragma once
// Amounts as the company's documents print them.
#include <string>

namespace korvel::render {

// Two decimals ("%.2f" rounding), digits grouped by three with ".", decimal
// comma; a leading minus stays in front of the first digit:
// 12345.678 -> "12.345,68", -1234.5 -> "-1.234,50", 0 -> "0,00".
std::string formatCurrencyTR(double n);

}  // namespace korvel::render
