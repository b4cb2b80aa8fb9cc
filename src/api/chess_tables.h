#pragma once

#include <array>
#include <cstdint>

// Material value of each piece code of the record notation's position (codes come in
// pairs whose low bit names the colour; kings and empty codes are worth 0).
inline constexpr std::array<int32_t, 5> kNotationBaseValues = {100, 320, 330, 500, 900};
inline constexpr std::array<int32_t, 14> kNotationPieceValues = {
    0,   0,                                                  // codes 0, 1
    kNotationBaseValues[0], kNotationBaseValues[0],          // pawns
    kNotationBaseValues[1], kNotationBaseValues[1],          // knights
    kNotationBaseValues[2], kNotationBaseValues[2],          // bishops
    kNotationBaseValues[3], kNotationBaseValues[3],          // rooks
    kNotationBaseValues[4], kNotationBaseValues[4],          // queens
    0,   0};                                                 // kings
