#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The device code: the hardware address of one network adapter as twelve lower-case
// hexadecimal digits, or "unknowuser00" when no adapter qualifies. The same machine
// gives the same code on every run: adapters backed by a device with their built-in
// address come first, and the loopback and all-zero addresses never count.

struct NetworkAdapter {
  std::string name;
  int index = 0;                  // interface index
  int hardware_type = 0;          // ARPHRD_* (1 is Ethernet)
  std::vector<uint8_t> address;   // hardware address
  bool loopback = false;
  bool physical = false;          // backed by a device (not virtual)
  bool permanent_address = false; // the device's own address (not random or set)
};

// The system's adapters (getifaddrs), in the order the device code prefers them.
std::vector<NetworkAdapter> ListNetworkAdapters();
// Replaces the adapter list for tests; an empty function restores the system's.
using NetworkAdapterLister = std::function<std::vector<NetworkAdapter>()>;
void SetNetworkAdapterListerForTesting(NetworkAdapterLister lister);

// Never empty.
std::string GetDeviceCode();
// True when an adapter gave an address; otherwise out = "unknowuser00" and false.
bool GetMacAddressString(std::string& out);
// The first Ethernet adapter with a six-byte address; out is written only on success.
bool GetMacAddressByAdaptersInfo(std::string& out);
// The first adapter of any type with a six-byte address.
bool GetMacAddressByAdaptersAddresses(std::string& out);

// IPv4 numbers are in host order, the first dotted part most significant.
// "host:port" with exactly two non-empty pieces; the port keeps its low 16 bits.
bool ParseIpv4AndPort(const std::string& text, uint32_t& ip, uint16_t& port);
bool GetLocalIpv4Numbers(std::vector<uint32_t>& out);
bool GetLocalIpv4Texts(std::vector<std::string>& out);
std::string Ipv4ToString(uint32_t ip);
// 0xFFFFFFFF for a text that is no address; 0 for null.
uint32_t StringToIpv4(const std::string& text);
uint32_t StringToIpv4(const char* text);
bool IsPrivateIpv4(uint32_t ip);
bool IsPrivateIpv4(const std::string& text);
std::string MakeHostPortString(const std::string& host, int port);
std::string MakeIpv4PortString(uint32_t ip, int port);
