/*
 * Checks how a twelve-character device code is chosen from the machine's network adapters, and the
 * helpers that turn IPv4 addresses and ports into text and back. Most device tests replace the
 * adapter lister with a fixed list, while the live test reads the real machine. The address
 * helpers are plain functions checked on edge values.
 */
#include "base/device_code.h"

#include <gtest/gtest.h>

#include <net/if_arp.h>

#include <locale>

namespace {

NetworkAdapter Adapter(const char* name, int index, int type, std::vector<uint8_t> address,
                       bool physical = true) {
  NetworkAdapter a;
  a.name = name;
  a.index = index;
  a.hardware_type = type;
  a.address = std::move(address);
  a.physical = physical;
  a.permanent_address = physical;
  a.loopback = type == ARPHRD_LOOPBACK;
  return a;
}

class DeviceCodeTest : public ::testing::Test {
 protected:
  void Use(std::vector<NetworkAdapter> adapters) {
    // The list is captured by value because the lister is called again after this function has
    // returned.
    SetNetworkAdapterListerForTesting([adapters] { return adapters; });
  }
  // Restores the real lister; otherwise a fake list would remain for the live test.
  void TearDown() override { SetNetworkAdapterListerForTesting(nullptr); }
};

// An Ethernet address wins over other types, a device's own adapter over a virtual one, and then
// the lower index. Only six-byte addresses that are not all zero qualify; the bytes become
// lower-case hex, so 00 1A 2B gives "001a2b".
TEST_F(DeviceCodeTest, Table) {
  const std::vector<uint8_t> zero(6, 0);
  const std::vector<uint8_t> mac1 = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const std::vector<uint8_t> mac2 = {0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x01};
  struct Case {
    const char* what;
    std::vector<NetworkAdapter> adapters;
    bool found;
    const char* code;
  } cases[] = {
      {"no adapter", {}, false, "unknowuser00"},
      {"loopback only", {Adapter("lo", 1, ARPHRD_LOOPBACK, zero)}, false, "unknowuser00"},
      {"loopback then ethernet",
       {Adapter("lo", 1, ARPHRD_LOOPBACK, zero), Adapter("eth0", 2, ARPHRD_ETHER, mac1)},
       true, "001a2b3c4d5e"},
      {"all-zero ethernet skipped",
       {Adapter("dummy0", 2, ARPHRD_ETHER, zero), Adapter("eth1", 3, ARPHRD_ETHER, mac2)},
       true, "aabbcc000001"},
      {"ethernet preferred over an earlier other type",
       {Adapter("ib0", 2, ARPHRD_INFINIBAND, mac2), Adapter("eth0", 3, ARPHRD_ETHER, mac1)},
       true, "001a2b3c4d5e"},
      {"any six-byte address when no ethernet",
       {Adapter("x0", 2, ARPHRD_IEEE802, mac2)}, true, "aabbcc000001"},
      {"other lengths never count",
       {Adapter("tun0", 2, ARPHRD_NONE, {}), Adapter("ib0", 3, ARPHRD_INFINIBAND,
                                                     std::vector<uint8_t>(20, 7))},
       false, "unknowuser00"},
      {"lower index first",
       {Adapter("eth1", 5, ARPHRD_ETHER, mac2), Adapter("eth0", 2, ARPHRD_ETHER, mac1)},
       true, "001a2b3c4d5e"},
      {"a device's own adapter before a virtual one",
       {Adapter("docker0", 2, ARPHRD_ETHER, mac2, false),
        Adapter("enp3s0", 4, ARPHRD_ETHER, mac1, true)},
       true, "001a2b3c4d5e"},
  };
  for (const Case& c : cases) {
    Use(c.adapters);
    // When nothing qualifies the call returns false yet still overwrites this with the fallback
    // code, unlike the two single attempts tested below, which leave it alone.
    std::string out = "previous";
    EXPECT_EQ(GetMacAddressString(out), c.found) << c.what;
    EXPECT_EQ(out, c.code) << c.what;
    EXPECT_EQ(GetDeviceCode(), c.code) << c.what;
  }
}

TEST_F(DeviceCodeTest, FailedAttemptLeavesOutAlone) {
  Use({});
  std::string out = "kept";
  EXPECT_FALSE(GetMacAddressByAdaptersInfo(out));
  EXPECT_FALSE(GetMacAddressByAdaptersAddresses(out));
  EXPECT_EQ(out, "kept");
}

TEST(DeviceCodeLiveTest, StableTwelveLowerCaseCharacters) {
  const std::string code = GetDeviceCode();
  ASSERT_EQ(code.size(), 12u);
  EXPECT_NE(code, "000000000000");
  // Letters beyond f are allowed because a machine without a usable adapter reports
  // "unknowuser00", also twelve characters long.
  for (char c : code) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << code;
  EXPECT_EQ(GetDeviceCode(), code);
  for (const NetworkAdapter& adapter : ListNetworkAdapters()) {
    if (adapter.name == "lo") {
      EXPECT_TRUE(adapter.loopback);
    }
  }
}

TEST(Ipv4Test, ParseAndFormat) {
  uint32_t ip = 1;
  uint16_t port = 2;
  EXPECT_TRUE(ParseIpv4AndPort("10.0.0.1:8080", ip, port));
  EXPECT_EQ(ip, 0x0A000001u);
  EXPECT_EQ(port, 8080);
  // Empty pieces between colons are skipped, leaving an address and a port. The port is cut to 16
  // bits: 70000 - 65536 = 4464.
  EXPECT_TRUE(ParseIpv4AndPort("::10.0.0.2::70000:", ip, port));
  EXPECT_EQ(ip, 0x0A000002u);
  EXPECT_EQ(port, 4464);
  // Known values show that a failed parse writes neither output. Both inputs fail because they do
  // not split into exactly two pieces.
  ip = 1;
  port = 2;
  EXPECT_FALSE(ParseIpv4AndPort("10.0.0.1", ip, port));
  EXPECT_FALSE(ParseIpv4AndPort("1:2:3", ip, port));
  EXPECT_EQ(ip, 1u);
  EXPECT_EQ(port, 2);

  EXPECT_EQ(Ipv4ToString(0xC0A80101), "192.168.1.1");
  EXPECT_EQ(StringToIpv4("192.168.1.1"), 0xC0A80101u);
  EXPECT_EQ(StringToIpv4("not an address"), 0xFFFFFFFFu);
  EXPECT_EQ(StringToIpv4(static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(MakeHostPortString("host", 80), "host:80");
  EXPECT_EQ(MakeIpv4PortString(0x7F000001, 443), "127.0.0.1:443");
}

// A process-wide locale that groups thousands, as a user's locale may.
struct GroupingPunct : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  // The character value 3 means groups of three digits, so a stream using this locale would print
  // 8080 as "8,080".
  std::string do_grouping() const override { return "\3"; }
};

TEST(Ipv4Test, PortTextIgnoresTheGlobalLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
  const std::string host_port = MakeHostPortString("host", 8080);
  const std::string ip_port = MakeIpv4PortString(0x0A000001, 65535);
  // Restored before the expectations, so that neither their messages nor later tests run under the
  // grouping locale.
  std::locale::global(previous);
  EXPECT_EQ(host_port, "host:8080");
  EXPECT_EQ(ip_port, "10.0.0.1:65535");
}

TEST(Ipv4Test, PrivateRanges) {
  struct Case {
    const char* text;
    bool is_private;
  } cases[] = {
      {"172.15.255.255", false}, {"172.32.0.0", false},   {"172.16.0.0", true},
      {"172.31.255.255", true},  {"192.168.255.255", true}, {"192.169.0.0", false},
      {"10.0.0.0", true},        {"10.255.255.255", true},  {"11.0.0.0", false},
      {"8.8.8.8", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPrivateIpv4(c.text), c.is_private) << c.text;
}

}  // namespace
