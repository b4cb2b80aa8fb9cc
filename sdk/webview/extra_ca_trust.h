#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// A local deployment (the service double under scripts/run.sh) serves its pages with a
// certificate of its own throw-away CA, named by the environment variable
// KMV_EXTRA_CA_FILE. Web pages trust that CA only when the variable is set, and only
// for a chain that verifies against it and names the page's host.
bool IsTrustedByExtraCa(const QList<QSslCertificate>& chain, const QString& host);
