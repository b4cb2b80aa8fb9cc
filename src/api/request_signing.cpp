/*
 * Builds the texts that identify and sign an API request: time stamp, MD5 signature, query string
 * and user agent. SignRequestParams makes the time stamp from the clock and the device code, and
 * SignRequestParamsWithTimeStamp adds it to the parameters, signs their values and adds the
 * signature last. The device code comes from a replaceable source shared by all threads under a
 * mutex. The signing and formatting functions otherwise work on their arguments and the API
 * settings.
 */
#include "api/request_signing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include <openssl/evp.h>

#include "api/client_facts_source.h"

namespace {

std::mutex& FactsMutex() {
  static auto* mutex = new std::mutex;  // used by request threads until exit
  return *mutex;
}

// Reached only with FactsMutex held; empty until SetClientFactsSource gives it a function.
std::function<ClientFacts()>& FactsSource() {
  static auto* source = new std::function<ClientFacts()>;
  return *source;
}

}  // namespace

ClientFacts GetClientFacts() {
  std::function<ClientFacts()> source;
  {
    std::lock_guard<std::mutex> lock(FactsMutex());
    // Copied under the lock and called after it is released, so a slow source does not hold up
    // other threads and a source may itself call SetClientFactsSource without a deadlock.
    source = FactsSource();
  }
  return source ? source() : MachineClientFacts();
}

void SetClientFactsSource(std::function<ClientFacts()> source) {
  std::lock_guard<std::mutex> lock(FactsMutex());
  FactsSource() = std::move(source);
}

std::string Md5Hex(const std::string& text) {
  std::string hex;
  Md5HexOfJoined(text, std::string(), &hex);
  return hex;
}

// MD5 through the TLS library, which every start loads anyway (the IM SDK needs it): a
// library of its own for it would be megabytes of memory and milliseconds of every start.
void Md5HexOfJoined(const std::string& first, const std::string& second, std::string* hex) {
  // Fetched once; kept to the process's end, as the library's own state is.
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  // One context per thread needs no lock; EVP_DigestInit_ex resets it, so nothing of the previous
  // digest carries over.
  thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(
      EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[16];
  unsigned int length = 0;
  const bool done = md5 && context && EVP_DigestInit_ex(context.get(), md5, nullptr) == 1 &&
                    EVP_DigestUpdate(context.get(), first.data(), first.size()) == 1 &&
                    EVP_DigestUpdate(context.get(), second.data(), second.size()) == 1 &&
                    EVP_DigestFinal_ex(context.get(), digest, &length) == 1 &&
                    length == sizeof(digest);
  if (!done) {
    // Never seen: a digest nobody can match rather than a wrong one.
    hex->clear();
    return;
  }
  static const char kHexDigits[] = "0123456789abcdef";
  // Both inputs have been hashed by now, which is why hex may be the same string as first.
  hex->resize(2 * sizeof(digest));
  for (size_t i = 0; i < sizeof(digest); ++i) {
    (*hex)[2 * i] = kHexDigits[digest[i] >> 4];
    (*hex)[2 * i + 1] = kHexDigits[digest[i] & 0x0F];
  }
}

std::string UrlEscape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // Made unsigned so that bytes from 0x80 up give table indexes 0 to 15; a negative char shifted
    // right would index before the table.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == 0) break;
    if (b == ' ') {
      out += '+';
    } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
               b == '=' || b == '!' || b == '~' || b == '*' || b == '\'' || b == '(' ||
               b == ')') {
      out += c;
    } else {
      // Hyphen, dot and underscore come here too, unlike in common URL escaping: "a-b c" becomes
      // "a%2Db+c".
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

int TimeStampRandom(int64_t unixSeconds) {
  // Seeded by the second, so every time stamp of one second carries the same r; a
  // generator of our own keeps this free of other users of the C library's rand().
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(unixSeconds));
  // The remainder is 0 to 999998, so it fits the six digits MakeTimeStamp pads to. Second 1 makes
  // the generator yield 48271; with device code "abc" the time stamp is then "0482711abc".
  return static_cast<int>(generator() % 999999);
}

std::string MakeTimeStamp(int r, int64_t unixSeconds, const std::string& deviceCode) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%06d%d", r, static_cast<int32_t>(unixSeconds));
  return buffer + deviceCode;
}

std::string SignTexts(const std::string& secret, const std::string& path,
                      const std::multimap<std::string, std::string>& params) {
  std::vector<std::string> texts;
  texts.reserve(params.size() + 2);
  texts.push_back(secret);
  texts.push_back(path);
  size_t total = secret.size() + path.size();
  for (const auto& entry : params) {
    texts.push_back(entry.second);
    total += entry.second.size();
  }
  // Secret and path are sorted in among the values, and parameter names take no part. Secret "s",
  // path "/p" and values "10" and "2" are joined as "/p102s" before hashing.
  std::sort(texts.begin(), texts.end());
  std::string joined;
  joined.reserve(total);
  for (const auto& text : texts) joined += text;
  return Md5Hex(joined);
}

std::string SignRequestParamsWithTimeStamp(const std::string& path,
                                           std::multimap<std::string, std::string>& params,
                                           const std::string& ts) {
  // Added before signing so that the signature covers it, while sign goes in afterwards and does
  // not cover itself. A multimap keeps duplicates: a second call on the same params would add
  // another pair and sign the old signature too, so sign each map once.
  params.emplace("ts", ts);
  std::string sign = SignTexts(GetApiSettings().signSecret, path, params);
  params.emplace("sign", sign);
  return sign;
}

std::string SignRequestParams(const std::string& path,
                              std::multimap<std::string, std::string>& params) {
  // Read once, so that the random part and the printed time belong to the same second.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const std::string ts =
      MakeTimeStamp(TimeStampRandom(now), now, GetClientFacts().deviceCode);
  return SignRequestParamsWithTimeStamp(path, params, ts);
}

std::string SignValueList(const std::map<std::string, std::string>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size() + 1);
  texts.push_back(GetApiSettings().signSecret);
  for (const auto& entry : values) texts.push_back(entry.second);
  // The map is ordered by key, not by value, so the sort is still needed: {a: "9", b: "1"}
  // contributes "1" before "9".
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (const auto& text : texts) joined += text;
  return Md5Hex(joined);
}

namespace {

template <typename Map>
std::string QueryOf(const Map& params) {
  std::string query;
  for (const auto& entry : params) {
    // The query is empty only before the first pair, since even an empty key and value leave an
    // equals sign behind.
    query += query.empty() ? '?' : '&';
    query += entry.first;
    query += '=';
    query += entry.second;
  }
  return query;
}

}  // namespace

std::string ToQueryString(const std::multimap<std::string, std::string>& params) {
  return QueryOf(params);
}

std::string ToQueryString(const std::map<std::string, std::string>& params) {
  return QueryOf(params);
}

std::string ApiUrlBase(const ApiSettings& settings) {
  std::string url = settings.baseUrl;
  // Only 80 is left out; any other port is written. Base "h", port 8080 and prefix "/v1" give
  // "h:8080/v1".
  if (settings.port != 80) url += ":" + std::to_string(settings.port);
  url += settings.pathPrefix;
  return url;
}

std::string BuildUserAgent(const ApiSettings& settings, const ClientFacts& facts) {
  std::string ua;
  ua.reserve(160);
  ua += "os/" + facts.osName;
  ua += " da_version/" + settings.daVersion;
  // Written as the combined number: version 6.1 is 601.
  ua += " os_version/" + std::to_string(facts.osVersion);
  ua += " app_version/" + settings.appVersion;
  ua += " device_code/" + facts.deviceCode;
  ua += " device_model/pc";
  ua += " api_version/" + settings.apiVersion;
  // The label stays even when the channel is empty, so the fields keep their number and order.
  ua += " channel/" + facts.channel;
  ua += " browser/PCWebView";
  return ua;
}

std::string BuildUserAgent() {
  // The facts are asked for on each call, so a newly set source shows in the next text.
  return BuildUserAgent(GetApiSettings(), GetClientFacts());
}
