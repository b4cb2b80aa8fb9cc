/*
 * Splits CPUID register values into processor numbers, feature flags and the vendor name. Identify
 * reads the registers and IdentifyFrom decodes them, so values supplied by a caller take the same
 * path. On other architectures the leaves stay zero and the vendor remains "unknown".
 */
#include "base/cpu_info.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

CpuInfo::CpuInfo() { Identify(); }

void CpuInfo::Identify() {
  Leaves leaves;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  leaves.max_leaf = a;
  leaves.vendor_ebx = b;
  leaves.vendor_ecx = c;
  leaves.vendor_edx = d;
  if (leaves.max_leaf >= 1) {
    __cpuid(1, a, b, c, d);
    leaves.signature = a;
    leaves.features_ecx = c;
    leaves.features_edx = d;
  }
#endif
  IdentifyFrom(leaves);
}

void CpuInfo::IdentifyFrom(const Leaves& leaves) {
  type_ = family_ = model_ = stepping_ = ext_model_ = ext_family_ = 0;
  has_mmx_ = has_sse_ = has_sse2_ = has_sse3_ = has_ssse3_ = has_sse41_ = has_sse42_ = false;
  vendor_ = "unknown";
  if (leaves.max_leaf < 1) return;

  const uint32_t sig = leaves.signature;
  stepping_ = sig & 0xf;
  // The extended model supplies the high four bits: signature 0x906EA gives model 0x9E, family 6
  // and stepping 10. family_ keeps the base field alone, without ext_family_ added.
  model_ = ((sig >> 4) & 0xf) | (((sig >> 16) & 0xf) << 4);
  family_ = (sig >> 8) & 0xf;
  type_ = (sig >> 12) & 0x3;
  ext_model_ = (sig >> 16) & 0xf;
  ext_family_ = (sig >> 20) & 0xff;
  has_mmx_ = (leaves.features_edx & (1u << 23)) != 0;
  has_sse_ = (leaves.features_edx & (1u << 25)) != 0;
  has_sse2_ = (leaves.features_edx & (1u << 26)) != 0;
  has_sse3_ = (leaves.features_ecx & (1u << 0)) != 0;
  has_ssse3_ = (leaves.features_ecx & (1u << 9)) != 0;
  has_sse41_ = (leaves.features_ecx & (1u << 19)) != 0;
  has_sse42_ = (leaves.features_ecx & (1u << 20)) != 0;

  // The name is spread over EBX, EDX and ECX in that order and has no terminator, hence the
  // explicit length of 12.
  char vendor[12];
  std::memcpy(vendor, &leaves.vendor_ebx, 4);
  std::memcpy(vendor + 4, &leaves.vendor_edx, 4);
  std::memcpy(vendor + 8, &leaves.vendor_ecx, 4);
  vendor_.assign(vendor, 12);
}
