#include "sdk/webview/extra_ca_trust.h"

#include <QSslConfiguration>
#include <QSslError>
#include <cstdlib>
#include <mutex>

namespace {

// Adds the named CA to the process's default trust (once per file); false when no CA is
// named or the file holds none.
bool LoadExtraCa() {
  static std::mutex mutex;
  static QString loadedPath;
  const char* path = std::getenv("KMV_EXTRA_CA_FILE");
  if (!path || !*path) return false;
  const QString file = QString::fromLocal8Bit(path);
  std::lock_guard<std::mutex> lock(mutex);
  if (file == loadedPath) return true;
  const QList<QSslCertificate> cas = QSslCertificate::fromPath(file);
  if (cas.isEmpty()) return false;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificates(cas);
  QSslConfiguration::setDefaultConfiguration(config);
  loadedPath = file;
  return true;
}

}  // namespace

bool IsTrustedByExtraCa(const QList<QSslCertificate>& chain, const QString& host) {
  if (chain.isEmpty() || host.isEmpty() || !LoadExtraCa()) return false;
  // Verified against the default trust, which now holds the extra CA, host name included.
  return QSslCertificate::verify(chain, host).isEmpty();
}
