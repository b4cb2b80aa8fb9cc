/*
 * Makes a short-lived P-256 certificate authority in memory, issues server certificates under it,
 * and writes text files by way of a rename. Create has to succeed before Issue or CertificatePem,
 * since both read the key and certificate it leaves in ca_. Both kinds of certificate take the
 * same path: NewCertificate fills in the common fields, then the issuer name and extensions are
 * added, and the signature comes last because it covers everything set before it.
 */
#include "tls_identity.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace service_double {
namespace {

// Takes the oldest entry off OpenSSL's error queue and appends it to the step's name; with an
// empty queue the step's name stands alone.
std::string OpenSslError(const char* step) {
  std::string text = step;
  unsigned long e = ERR_get_error();
  if (e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  return text;
}

KeyPtr MakeEcKey() {
  return KeyPtr(EVP_EC_gen("P-256"));
}

bool SetRandomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  // With the top bit clear the number stays below 2^127, so its DER form needs no extra zero byte
  // in front: a first byte of 0xC5 becomes 0x45.
  bytes[0] &= 0x7F;  // positive
  BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
  if (!bn) return false;
  bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
  BN_free(bn);
  return ok;
}

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context lets "hash" read the subject's public key and "keyid" the issuer's key identifier,
  // so the key must be set, and the CA's identifier added, before those values are used.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stored a copy, so this one is freed whether or not adding worked.
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate valid from an hour ago (clock skew) for two days.
CertPtr NewCertificate(EVP_PKEY* key, const std::string& commonName) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  if (!SetRandomSerial(cert.get())) return nullptr;
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  // Counted from now, not from notBefore, so the whole span is 49 hours.
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("kmv service double"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  return cert;
}

}  // namespace

bool ThrowAwayCa::Create(std::string* error) {
  ca_.key = MakeEcKey();
  if (!ca_.key) {
    *error = OpenSslError("CA key");
    return false;
  }
  ca_.cert = NewCertificate(ca_.key.get(), "kmv service double CA");
  if (!ca_.cert) {
    *error = OpenSslError("CA certificate");
    return false;
  }
  // Issuer and subject are the same name, which makes this the self-signed root; pathlen:0 below
  // lets it sign server certificates but no further authority.
  X509_set_issuer_name(ca_.cert.get(), X509_get_subject_name(ca_.cert.get()));
  if (!AddExtension(ca_.cert.get(), ca_.cert.get(), NID_basic_constraints,
                    "critical,CA:TRUE,pathlen:0") ||
      !AddExtension(ca_.cert.get(), ca_.cert.get(), NID_key_usage,
                    "critical,keyCertSign,cRLSign") ||
      !AddExtension(ca_.cert.get(), ca_.cert.get(), NID_subject_key_identifier, "hash")) {
    *error = OpenSslError("CA extensions");
    return false;
  }
  // X509_sign returns the signature's length, and 0 on failure.
  if (X509_sign(ca_.cert.get(), ca_.key.get(), EVP_sha256()) == 0) {
    *error = OpenSslError("CA signature");
    return false;
  }
  return true;
}

// Needs at least one DNS name or IP address, because the first one becomes the common name. On
// failure, out may already hold a key and an unfinished certificate.
bool ThrowAwayCa::Issue(const std::vector<std::string>& dnsNames,
                        const std::vector<std::string>& ips, Identity* out,
                        std::string* error) const {
  out->key = MakeEcKey();
  if (!out->key) {
    *error = OpenSslError("server key");
    return false;
  }
  const std::string cn = !dnsNames.empty() ? dnsNames.front() : ips.front();
  out->cert = NewCertificate(out->key.get(), cn);
  if (!out->cert) {
    *error = OpenSslError("server certificate");
    return false;
  }
  X509_set_issuer_name(out->cert.get(), X509_get_subject_name(ca_.cert.get()));
  std::string san;
  for (const auto& d : dnsNames) san += (san.empty() ? "DNS:" : ",DNS:") + d;
  for (const auto& ip : ips) san += (san.empty() ? "IP:" : ",IP:") + ip;
  if (!AddExtension(out->cert.get(), ca_.cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(out->cert.get(), ca_.cert.get(), NID_key_usage,
                    "critical,digitalSignature,keyAgreement") ||
      !AddExtension(out->cert.get(), ca_.cert.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(out->cert.get(), ca_.cert.get(), NID_authority_key_identifier,
                    "keyid:always") ||
      !AddExtension(out->cert.get(), ca_.cert.get(), NID_subject_alt_name, san)) {
    *error = OpenSslError("server certificate extensions");
    return false;
  }
  // Signed with the CA's key, not the server's own.
  if (X509_sign(out->cert.get(), ca_.key.get(), EVP_sha256()) == 0) {
    *error = OpenSslError("server certificate signature");
    return false;
  }
  return true;
}

// Returns an empty string when OpenSSL fails.
std::string ThrowAwayCa::CertificatePem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return {};
  std::string pem;
  if (PEM_write_bio_X509(bio, ca_.cert.get()) == 1) {
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied before BIO_free.
    long len = BIO_get_mem_data(bio, &data);
    if (len > 0) pem.assign(data, static_cast<size_t>(len));
  }
  BIO_free(bio);
  return pem;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  // Beside the target, so the rename stays within one file system; the process id keeps two
  // processes from sharing a temporary file.
  const std::string tmp = path + ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Brings a write error, such as a full disk, into the stream's state before the rename can
    // replace the old file.
    out.flush();
    if (!out) {
      *error = "cannot write " + tmp;
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot rename " + tmp + " to " + path;
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace service_double
