#pragma once

#include <cstdint>
#include <string>

// Processor identification from CPUID leaves 0 and 1.
class CpuInfo {
 public:
  // Raw CPUID output: leaf 0 (highest leaf, vendor registers) and leaf 1.
  struct Leaves {
    uint32_t max_leaf = 0;
    uint32_t vendor_ebx = 0, vendor_edx = 0, vendor_ecx = 0;
    uint32_t signature = 0;  // EAX of leaf 1
    uint32_t features_ecx = 0, features_edx = 0;
  };

  CpuInfo();  // identifies the processor it runs on

  void Identify();
  // Fills the record from given leaves; the vendor stays "unknown" below leaf 1.
  void IdentifyFrom(const Leaves& leaves);

  int type() const { return type_; }
  int family() const { return family_; }
  int model() const { return model_; }
  int stepping() const { return stepping_; }
  int ext_model() const { return ext_model_; }
  int ext_family() const { return ext_family_; }
  bool has_mmx() const { return has_mmx_; }
  bool has_sse() const { return has_sse_; }
  bool has_sse2() const { return has_sse2_; }
  bool has_sse3() const { return has_sse3_; }
  bool has_ssse3() const { return has_ssse3_; }
  bool has_sse41() const { return has_sse41_; }
  bool has_sse42() const { return has_sse42_; }
  const std::string& vendor_name() const { return vendor_; }

 private:
  int type_ = 0;
  int family_ = 0;
  int model_ = 0;
  int stepping_ = 0;
  int ext_model_ = 0;
  int ext_family_ = 0;
  bool has_mmx_ = false;
  bool has_sse_ = false;
  bool has_sse2_ = false;
  bool has_sse3_ = false;
  bool has_ssse3_ = false;
  bool has_sse41_ = false;
  bool has_sse42_ = false;
  std::string vendor_ = "unknown";
};
