#include "platform/secret_store.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

// No secret service to talk to (as on a build machine): every call reports the
// store unavailable at once, and nothing falls back to a plain file.
TEST(KeychainSecretStore, WithoutSecretServiceEverythingIsUnavailable) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velto-test-bus");
  KeychainSecretStore store(QStringLiteral("VeltoTest"), 10000);
  QElapsedTimer t;
  t.start();
  QString secret = QStringLiteral("untouched");
  EXPECT_EQ(store.write(QStringLiteral("k"), QStringLiteral("s3cret")), ISecretStore::Result::Unavailable);
  EXPECT_EQ(store.read(QStringLiteral("k"), secret), ISecretStore::Result::Unavailable);
  EXPECT_EQ(secret, QStringLiteral("untouched"));
  EXPECT_EQ(store.remove(QStringLiteral("k")), ISecretStore::Result::Unavailable);
  EXPECT_LT(t.elapsed(), 5000);
  if (saved.isNull())
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
