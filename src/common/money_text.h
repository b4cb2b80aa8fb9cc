#pragma once

#include <QString>

#include <cstdint>

// Money as every page shows it: whole, to the fen, with a sign only where it means
// something. No digit is ever cut and no separator is added.

// Fen (hundredths of a yuan) as yuan with exactly two decimals, every digit of the whole
// part kept, 64-bit amounts included. "-" stands in front of a negative amount; with
// `plusForNonNegative` a "+" stands in front of 0 and above (the bill lists).
QString FenText(int64_t fen, bool plusForNonNegative = false);

// A yuan amount as the service sends it (a JSON number) with two decimals: rounded to
// the fen first, so that what rounds to zero reads "0.00", never "-0.00". Amounts beyond
// what a double holds to the fen keep every digit of their whole part.
QString YuanText(double yuan);
