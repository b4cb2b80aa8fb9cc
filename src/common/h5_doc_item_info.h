#pragma once

#include <cstdint>
#include <string>

// A document entry, kept in vectors and in maps keyed by int.
struct H5DocItemInfo {
  int32_t docNumber1 = 0;
  std::wstring docWideText;
  std::string docText1;
  std::string docText2;
  std::string docText3;
  std::string docText4;
  std::string docText5;
  int32_t docNumber2 = 0;
  int32_t docNumber3 = 0;
  int32_t docNumber4 = 0;
  int32_t docNumber5 = 0;
};
