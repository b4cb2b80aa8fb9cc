#include "api/client_facts_source.h"

#include <cstdio>

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/utsname.h>

namespace {

// TODO(base utilities): replace with GetDeviceCode/GetOsName/GetOsVersionNumber and
// ReadRegistryString once the base library has them.
std::string DeviceCode() {
  std::string code = "unknowuser00";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return code;
  std::string best_name;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
    if (it->ifa_flags & IFF_LOOPBACK) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (ll->sll_halen != 6) continue;
    const unsigned char* a = ll->sll_addr;
    if (!(a[0] | a[1] | a[2] | a[3] | a[4] | a[5])) continue;
    if (!best_name.empty() && best_name <= it->ifa_name) continue;
    best_name = it->ifa_name;
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    code = buf;
  }
  freeifaddrs(list);
  return code;
}

}  // namespace

ClientFacts MachineClientFacts() {
  static const ClientFacts facts = [] {
    ClientFacts f;
    f.deviceCode = DeviceCode();
    utsname u{};
    int major = 0, minor = 0;
    if (uname(&u) == 0) {
      f.osName = u.sysname;
      std::sscanf(u.release, "%d.%d", &major, &minor);
    }
    f.osVersion = major * 100 + minor;
    return f;
  }();
  return facts;
}
