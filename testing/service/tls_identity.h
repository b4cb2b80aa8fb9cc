#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace service_double {

struct EvpKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, EvpKeyFree>;
using CertPtr = std::unique_ptr<X509, X509Free>;

// A key and the certificate that goes with it.
struct Identity {
  KeyPtr key;
  CertPtr cert;
};

// A throw-away certificate authority made fresh at every start, so no key ever
// outlives the process. EC P-256 keys keep the start fast.
class ThrowAwayCa {
 public:
  // Returns false (with a reason) when OpenSSL refuses any step.
  bool Create(std::string* error);

  // A server certificate signed by this CA for the given DNS names and IP addresses.
  bool Issue(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ips,
             Identity* out, std::string* error) const;

  // The CA certificate as PEM text.
  std::string CertificatePem() const;

 private:
  Identity ca_;
};

// Writes text to path through a temporary file and a rename, so a reader never
// sees half a file. Returns false with a reason on failure.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error);

}  // namespace service_double
