// The web pages' trust in a local deployment's own CA: only when KMV_EXTRA_CA_FILE names
// it, only for a chain it signed, and only for the host the certificate names.
#include <gtest/gtest.h>

#include <QSslSocket>
#include <cstdlib>

#include "sdk/webview/extra_ca_trust.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

// The chain the double presents on `port`, taken without judging it.
QList<QSslCertificate> PeerChain(int port) {
  QSslSocket socket;
  socket.setPeerVerifyMode(QSslSocket::VerifyNone);
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!socket.waitForEncrypted(10000)) return {};
  return socket.peerCertificateChain();
}

TEST(ExtraCaTrustTest, TrustsTheDoublesCaOnlyWhereItIsNamedAndOnlyForItsHosts) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const QList<QSslCertificate> chain = PeerChain(service.Port());
  ASSERT_FALSE(chain.isEmpty());
  const QList<QSslCertificate> wrongHost = PeerChain(service.WrongHostPort());
  ASSERT_FALSE(wrongHost.isEmpty());

  // Not named: nothing beyond the system's trust.
  unsetenv("KMV_EXTRA_CA_FILE");
  EXPECT_FALSE(IsTrustedByExtraCa(chain, QStringLiteral("localhost")));

  setenv("KMV_EXTRA_CA_FILE", service.CaFile().c_str(), 1);
  EXPECT_TRUE(IsTrustedByExtraCa(chain, QStringLiteral("localhost")));
  EXPECT_TRUE(IsTrustedByExtraCa(chain, QStringLiteral("127.0.0.1")));
  // The certificate must name the host, and must be the CA's.
  EXPECT_FALSE(IsTrustedByExtraCa(chain, QStringLiteral("example.com")));
  EXPECT_FALSE(IsTrustedByExtraCa(wrongHost, QStringLiteral("localhost")));
  EXPECT_FALSE(IsTrustedByExtraCa({}, QStringLiteral("localhost")));
  unsetenv("KMV_EXTRA_CA_FILE");
}

}  // namespace
