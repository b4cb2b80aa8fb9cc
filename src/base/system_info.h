#pragma once

#include <cstdint>
#include <string>

// Short fixed texts about the machine, for the user agent and the lesson logs.

// Kernel version as major * 100 + minor (6.1 is 601); kept once known.
int GetOsVersionNumber();
// "Linux_<major>.<minor>" of that number, e.g. "Linux_6.1".
std::string GetOsName();
// 64 on a 64-bit system (also for a 32-bit program), else 32.
int GetSystemBits();
uint64_t GetTotalPhysicalMemoryKb();
// "resolution: %dx%d, OS: %s, systemBit: %dBit, memory: %.0lfGB" with the primary
// screen in pixels (0x0 without a screen).
std::string GetSystemDescription();
// GetCpuInfoText(); blocks for about 50 ms.
std::string GetCpuDescription();
// "cpu_frequence: N MHZ cpu_producer_id:V cpu_type: B" from CPUID and the time-stamp
// counter's advance over 50 ms divided by 51200.
std::string GetCpuInfoText();
// Machine-wide settings are not kept in a registry here: the value is always absent,
// which callers read as an empty text.
std::wstring ReadRegistryString(const std::wstring& sub_key, const std::wstring& value_name);

// The pieces of the texts above, from given facts.
int OsVersionNumberFromRelease(const std::string& release);
std::string OsNameForVersion(int version_number);
std::string FormatSystemDescription(int width, int height, const std::string& os_name,
                                    int bits, uint64_t total_memory_kb);
std::string FormatCpuInfoText(int64_t mhz, const std::string& vendor, const std::string& brand);
