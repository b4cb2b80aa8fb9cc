/*
 * Reads facts about the kernel, processor, memory and primary screen and renders them as one-line
 * texts. The Get functions query the system and pass what they find to helpers that depend on
 * their arguments alone, so the wording can be checked with given values. No failure is reported
 * to the caller: what cannot be read becomes 0, an empty text or, for the system bits, the
 * program's own pointer width. Only the kernel version is kept between calls; the rest is read
 * again each time.
 */
#include "base/system_info.h"

#include "base/string_util.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define KMV_HAVE_CPUID 1
#endif

namespace {

// 0 means not known yet. Threads that race on the first call compute the same number, so a plain
// load and store are enough.
std::atomic<int> g_os_version_number{0};

#ifdef KMV_HAVE_CPUID
std::string CpuVendor() {
  unsigned regs[4] = {};
  if (!__get_cpuid(0, &regs[0], &regs[1], &regs[2], &regs[3])) return std::string();
  // The vendor text is 12 bytes spread over three registers in the order EBX, EDX, ECX; the 13th
  // byte stays zero and ends the string.
  char vendor[13] = {};
  memcpy(vendor, &regs[1], 4);      // EBX
  memcpy(vendor + 4, &regs[3], 4);  // EDX
  memcpy(vendor + 8, &regs[2], 4);  // ECX
  return vendor;
}

std::string CpuBrand() {
  // The brand text needs the extended leaves up to 0x80000004, so a processor that stops below
  // that gives an empty text. Three leaves of 16 bytes fill 48, and the 49th byte ends the string.
  if (__get_cpuid_max(0x80000000, nullptr) < 0x80000004) return std::string();
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    unsigned regs[4] = {};
    __get_cpuid(0x80000002 + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
    memcpy(brand + 16 * leaf, regs, 16);
  }
  return brand;
}

int64_t MeasureTscMhz() {
  const uint64_t start = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint64_t end = __rdtsc();
  // A counter running at 3 GHz advances about 150,000,000 in 50 ms, which gives 2929. A sleep that
  // overruns raises the result.
  return static_cast<int64_t>((end - start) / 51200);
}
#else
std::string CpuVendor() { return std::string(); }
std::string CpuBrand() { return std::string(); }
int64_t MeasureTscMhz() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
#endif

}  // namespace

int OsVersionNumberFromRelease(const std::string& release) {
  int major = 0, minor = 0;
  // "6.1.0-13" gives 601. A lone "6" is accepted with minor left at 0, giving 600; text without a
  // leading number gives 0.
  if (sscanf(release.c_str(), "%d.%d", &major, &minor) < 1) return 0;
  return major * 100 + minor;
}

std::string OsNameForVersion(int version_number) {
  if (version_number <= 0) return StringPrintf("[%d]", version_number);
  return StringPrintf("Linux_%d.%d", version_number / 100, version_number % 100);
}

int GetOsVersionNumber() {
  int number = g_os_version_number.load();
  if (number > 0) return number;
  struct utsname name;
  if (uname(&name) != 0) return 0;
  number = OsVersionNumberFromRelease(name.release);
  // Only a usable number is stored, so a failed parse is tried again on the next call.
  if (number > 0) g_os_version_number.store(number);
  return number;
}

std::string GetOsName() { return OsNameForVersion(GetOsVersionNumber()); }

int GetSystemBits() {
  struct utsname name;
  // Matches machine names such as "x86_64" and "aarch64", which describe the kernel and not this
  // program.
  if (uname(&name) == 0 && strstr(name.machine, "64")) return 64;
  return sizeof(void*) == 8 ? 64 : 32;
}

uint64_t GetTotalPhysicalMemoryKb() {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return 0;
  // Widened before multiplying, because totalram can be a 32-bit type and the product with
  // mem_unit would overflow it.
  return (static_cast<uint64_t>(info.totalram) * info.mem_unit) >> 10;
}

std::string FormatSystemDescription(int width, int height, const std::string& os_name,
                                    int bits, uint64_t total_memory_kb) {
  // The format rounds to whole units: 16303428 KB is about 15.55 and prints as "16GB".
  const double gib = static_cast<double>(total_memory_kb) / 1024 / 1024;
  return StringPrintf("resolution: %dx%d, OS: %s, systemBit: %dBit, memory: %.0lfGB", width,
                      height, os_name.c_str(), bits, gib);
}

std::string GetSystemDescription() {
  int width = 0, height = 0;
  // Null without an application object or with a console-only one; the screen is then not asked
  // and the size stays 0x0.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // Device pixels, as the screen really has them.
      const QSize size = screen->geometry().size() * screen->devicePixelRatio();
      width = size.width();
      height = size.height();
    }
  }
  return FormatSystemDescription(width, height, GetOsName(), GetSystemBits(),
                                 GetTotalPhysicalMemoryKb());
}

std::string FormatCpuInfoText(int64_t mhz, const std::string& vendor, const std::string& brand) {
  return "cpu_frequence: " + Int64ToString(mhz) + " MHZ" + " cpu_producer_id:" + vendor +
         " cpu_type: " + brand;
}

std::string GetCpuInfoText() {
  const int64_t mhz = MeasureTscMhz();
  return FormatCpuInfoText(mhz, CpuVendor(), CpuBrand());
}

std::string GetCpuDescription() { return GetCpuInfoText(); }

std::wstring ReadRegistryString(const std::wstring& /*sub_key*/,
                                const std::wstring& /*value_name*/) {
  return std::wstring();
}
