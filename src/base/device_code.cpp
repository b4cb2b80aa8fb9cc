/*
 * Derives a device code from the machine's network adapters and converts IPv4 addresses between
 * numbers and text. For the code, CurrentAdapters fetches the list from the system or a
 * replacement lister, SortByPreference ranks it, and FirstAddress formats the first usable entry
 * that the caller's filter accepts. GetMacAddressString tries Ethernet adapters, then every type,
 * then settles for a fixed text. The replacement lister is the only state kept between calls, and
 * a mutex guards it.
 */
#include "base/device_code.h"

#include "base/string_util.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <mutex>
#include <sstream>

namespace {

constexpr char kUnknownDevice[] = "unknowuser00";

// Function-local statics, here and in Lister, are built on first use, so a call made during static
// initialisation elsewhere finds them ready.
std::mutex& ListerLock() {
  static std::mutex lock;
  return lock;
}

NetworkAdapterLister& Lister() {
  static NetworkAdapterLister lister;
  return lister;
}

std::vector<NetworkAdapter> CurrentAdapters() {
  NetworkAdapterLister lister;
  {
    std::lock_guard<std::mutex> guard(ListerLock());
    // Copied under the lock but called after its release, so a slow lister blocks nobody and one
    // that calls SetNetworkAdapterListerForTesting does not deadlock.
    lister = Lister();
  }
  return lister ? lister() : ListNetworkAdapters();
}

bool IsUsableAddress(const NetworkAdapter& adapter) {
  if (adapter.loopback || adapter.address.size() != 6) return false;
  return std::any_of(adapter.address.begin(), adapter.address.end(),
                     [](uint8_t b) { return b != 0; });
}

// Needs six bytes in a; FirstAddress calls it only after IsUsableAddress has checked the size.
void FormatAddress(const std::vector<uint8_t>& a, std::string& out) {
  StringPrintfInto(&out, "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Lower is better: 0 for a physical adapter with its permanent address, 1 for a physical one with
// another address, 2 and 3 for the virtual counterparts. Being physical therefore outweighs having
// a permanent address.
int PreferenceRank(const NetworkAdapter& adapter) {
  return (adapter.physical ? 0 : 2) + (adapter.permanent_address ? 0 : 1);
}

void SortByPreference(std::vector<NetworkAdapter>& adapters) {
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const NetworkAdapter& a, const NetworkAdapter& b) {
                     const int ra = PreferenceRank(a), rb = PreferenceRank(b);
                     // The interface index breaks ties, so the choice does not hang on the order
                     // in which the adapters were listed.
                     return ra != rb ? ra < rb : a.index < b.index;
                   });
}

template <typename Accept>
bool FirstAddress(std::string& out, Accept accept) {
  std::vector<NetworkAdapter> adapters = CurrentAdapters();
  // Sorted here as well because a replacement lister may return its adapters in any order.
  SortByPreference(adapters);
  for (const NetworkAdapter& adapter : adapters) {
    if (IsUsableAddress(adapter) && accept(adapter)) {
      FormatAddress(adapter.address, out);
      return true;
    }
  }
  return false;
}

// An attribute that cannot be read gives an empty text, so an adapter without addr_assign_type
// counts as having no permanent address.
std::string ReadSysNet(const std::string& name, const char* attribute) {
  std::ifstream file("/sys/class/net/" + name + "/" + attribute);
  std::string value;
  std::getline(file, value);
  return value;
}

}  // namespace

std::vector<NetworkAdapter> ListNetworkAdapters() {
  std::vector<NetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return adapters;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Only AF_PACKET entries carry a hardware address; the same interface is listed again for its
    // IP addresses. ifa_addr can be null for an interface without an address.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
      continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    NetworkAdapter adapter;
    adapter.name = entry->ifa_name;
    adapter.index = link->sll_ifindex;
    adapter.hardware_type = link->sll_hatype;
    // sll_halen may be larger than the eight bytes of sll_addr. Such an address is cut to eight
    // here and later fails the six-byte test.
    const size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
    adapter.address.assign(link->sll_addr, link->sll_addr + length);
    adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) || link->sll_hatype == ARPHRD_LOOPBACK;
    adapter.physical = access(("/sys/class/net/" + adapter.name + "/device").c_str(), F_OK) == 0;
    adapter.permanent_address = ReadSysNet(adapter.name, "addr_assign_type") == "0";
    adapters.push_back(std::move(adapter));
  }
  freeifaddrs(list);
  SortByPreference(adapters);
  return adapters;
}

void SetNetworkAdapterListerForTesting(NetworkAdapterLister lister) {
  std::lock_guard<std::mutex> guard(ListerLock());
  Lister() = std::move(lister);
}

bool GetMacAddressByAdaptersInfo(std::string& out) {
  return FirstAddress(out, [](const NetworkAdapter& a) { return a.hardware_type == ARPHRD_ETHER; });
}

bool GetMacAddressByAdaptersAddresses(std::string& out) {
  return FirstAddress(out, [](const NetworkAdapter&) { return true; });
}

bool GetMacAddressString(std::string& out) {
  // Both calls leave out alone when they fail, so the fallback text is written only after neither
  // found an address.
  if (GetMacAddressByAdaptersInfo(out) || GetMacAddressByAdaptersAddresses(out)) return true;
  out = kUnknownDevice;
  return false;
}

std::string GetDeviceCode() {
  std::string code;
  GetMacAddressString(code);
  return code;
}

bool ParseIpv4AndPort(const std::string& text, uint32_t& ip, uint16_t& port) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(':', pos);
    if (start == std::string::npos) break;
    size_t stop = text.find(':', start);
    if (stop == std::string::npos) stop = text.size();
    pieces.push_back(text.substr(start, stop - start));
    pos = stop;
  }
  if (pieces.size() != 2) return false;
  // A true result only says that there were two pieces: an unreadable address comes through as
  // 0xFFFFFFFF, a port without leading digits as 0, and port 65616 as 80.
  ip = StringToIpv4(pieces[0]);
  port = static_cast<uint16_t>(atoi(pieces[1].c_str()));
  return true;
}

bool GetLocalIpv4Numbers(std::vector<uint32_t>& out) {
  out.clear();
  char host[128] = {};
  // The zeroed buffer and the size less one keep the name terminated even if it is cut.
  if (gethostname(host, sizeof(host) - 1) != 0) return false;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  // Without a socket type, getaddrinfo would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  // The answer is whatever the resolver holds for the host name, which can be a loopback address.
  if (getaddrinfo(host, nullptr, &hints, &result) != 0) return false;
  for (addrinfo* entry = result; entry; entry = entry->ai_next) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    out.push_back(ntohl(address->sin_addr.s_addr));
  }
  freeaddrinfo(result);
  return !out.empty();
}

bool GetLocalIpv4Texts(std::vector<std::string>& out) {
  out.clear();
  std::vector<uint32_t> numbers;
  // The result can be ignored: on failure numbers is empty, and so is out.
  GetLocalIpv4Numbers(numbers);
  for (uint32_t number : numbers) out.push_back(Ipv4ToString(number));
  return !out.empty();
}

std::string Ipv4ToString(uint32_t ip) {
  in_addr address;
  address.s_addr = htonl(ip);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof(text));
  return text;
}

uint32_t StringToIpv4(const char* text) {
  if (!text) return 0;
  return ntohl(inet_addr(text));
}

uint32_t StringToIpv4(const std::string& text) { return StringToIpv4(text.c_str()); }

bool IsPrivateIpv4(uint32_t a) {
  return (a >= 0x0A000000 && a <= 0x0AFFFFFF) || (a >= 0xAC100000 && a <= 0xAC1FFFFF) ||
         (a >= 0xC0A80000 && a <= 0xC0A8FFFF);
}

bool IsPrivateIpv4(const std::string& text) { return IsPrivateIpv4(StringToIpv4(text)); }

std::string MakeHostPortString(const std::string& host, int port) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());  // no thousands separators in the port
  stream << host << ":" << port;
  return stream.str();
}

std::string MakeIpv4PortString(uint32_t ip, int port) {
  return MakeHostPortString(Ipv4ToString(ip), port);
}
