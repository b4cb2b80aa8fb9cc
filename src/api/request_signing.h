#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "api/api_settings.h"

// Time stamps, signatures, escaping and the client description that every request
// carries. The server checks these texts byte for byte.

// Facts about this machine that go into time stamps and the client description.
struct ClientFacts {
  std::string deviceCode;  // twelve lower-case hex digits, or "unknowuser00"
  std::string osName;
  int osVersion = 0;       // major * 100 + minor
  std::string channel;     // installation channel, "" when none
};

// The facts of this machine (device code, operating system, channel). Tests replace
// the source to get fixed texts; an empty function restores this machine's facts.
ClientFacts GetClientFacts();
void SetClientFactsSource(std::function<ClientFacts()> source);

// MD5 of the bytes as 32 lower-case hex digits.
std::string Md5Hex(const std::string& text);
// The MD5 of `first` followed by `second` as lower-case hex, written into *hex, which may
// be `first` itself. No joined copy is made and the hasher is kept per thread: the board
// log chains one digest onto the last for every board command.
void Md5HexOfJoined(std::string_view first, std::string_view second, std::string* hex);

// Space -> "+"; letters, digits and = ! ~ * ' ( ) stay; every other byte -> %XX
// (upper-case hex). The text ends at its first NUL byte.
std::string UrlEscape(const std::string& text);

// "ts": six zero-padded digits of r, the time as a 32-bit decimal, the device code.
std::string MakeTimeStamp(int r, int64_t unixSeconds, const std::string& deviceCode);
// The pseudo-random part of the time stamp for a second: equal within one second.
int TimeStampRandom(int64_t unixSeconds);

// Signature over secret, path and the values, sorted byte-wise and joined.
std::string SignTexts(const std::string& secret, const std::string& path,
                      const std::multimap<std::string, std::string>& params);

// Adds "ts" (made with the given time stamp) and "sign" to params; returns sign.
std::string SignRequestParamsWithTimeStamp(const std::string& path,
                                           std::multimap<std::string, std::string>& params,
                                           const std::string& ts);
// Adds a fresh "ts" and its "sign" to params; returns sign.
std::string SignRequestParams(const std::string& path,
                              std::multimap<std::string, std::string>& params);

// Signature of the values alone (no path, no time stamp), for signed messages.
std::string SignValueList(const std::map<std::string, std::string>& values);

// "?k=v&k=v" in key order, unescaped; "" for an empty map.
std::string ToQueryString(const std::multimap<std::string, std::string>& params);
std::string ToQueryString(const std::map<std::string, std::string>& params);

// API base URL, ":port" unless the port is 80, then the path prefix.
std::string ApiUrlBase(const ApiSettings& settings);

// The client description sent as the user agent.
std::string BuildUserAgent();
std::string BuildUserAgent(const ApiSettings& settings, const ClientFacts& facts);
