#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SafeFile, ReplacesContentWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.cfg"));
  ASSERT_TRUE(safefile::write(path, "old"));
  ASSERT_TRUE(safefile::write(path, "new content"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("new content"));
}

TEST(SafeFile, FailureKeepsOldFileAndSaysWhyInRussian) {
  QTemporaryDir dir;
  const QString sub = dir.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkdir(sub));
  const QString path = sub + QStringLiteral("/a.cfg");
  ASSERT_TRUE(safefile::write(path, "good"));
  QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
  QString error;
  const bool written = safefile::write(path, "bad", &error);
  QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (written) GTEST_SKIP() << "running with rights that ignore folder permissions";
  EXPECT_TRUE(error.startsWith(QStringLiteral("Файл \""))) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("good"));
}

TEST(SafeFile, MissingFolderIsReported) {
  QString error;
  EXPECT_FALSE(safefile::write(QStringLiteral("/nonexistent-folder/x/a.cfg"), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFile, TargetThatCannotBeReplacedIsReportedAndLeftAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("busy"));
  ASSERT_TRUE(QDir().mkdir(path));
  ASSERT_TRUE(safefile::write(path + QStringLiteral("/inside.txt"), "keep"));
  QString error;
  EXPECT_FALSE(safefile::write(path, "x", &error));
  EXPECT_FALSE(error.isEmpty());
  QFile f(path + QStringLiteral("/inside.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep"));
}
