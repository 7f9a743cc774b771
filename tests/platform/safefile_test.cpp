/*
 * Checks that safefile::write() either replaces a file whole or leaves the old state alone and
 * reports why. Failures are provoked for real: by a limit on file size, a missing folder and a
 * directory in the target's place. Each outcome is then read from the disk and not just from the
 * return value.
 */
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>

TEST(SafeFile, ReplacesContentWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.cfg"));
  ASSERT_TRUE(safefile::write(path, "old"));
  ASSERT_TRUE(safefile::write(path, "new content"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("new content"));
}

namespace {

// While it lives, no file of this process may grow past `bytes`: a write
// beyond fails as on a full disk, for root as for anyone else.
class FileSizeLimit {
public:
  // The signal is ignored first, because by default SIGXFSZ ends the process; once ignored, the
  // write returns an error instead. Just the soft limit is lowered, so the destructor may raise it
  // again without special rights.
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = std::min(bytes, saved_.rlim_max);
    ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  // The limit is lifted before the old handler returns, so no write in between can raise the
  // signal with its default action.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

private:
  void (*oldHandler_)(int);
  rlimit saved_{};
  bool ok_ = false;
};

}  // namespace

TEST(SafeFile, FailureKeepsOldFileAndSaysWhyInRussian) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.cfg"));
  ASSERT_TRUE(safefile::write(path, "good"));
  QString error;
  bool written = true;
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    // 65536 bytes against a limit of 4096, so the write has to fail partway. The block then ends
    // the limit before the checks.
    written = safefile::write(path, QByteArray(64 * 1024, 'b'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Файл \"%1\" не записан: ").arg(path))) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("good"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.cfg")});  // no leftover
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
  // The file inside makes the directory non-empty, so a rename cannot replace it.
  ASSERT_TRUE(safefile::write(path + QStringLiteral("/inside.txt"), "keep"));
  QString error;
  EXPECT_FALSE(safefile::write(path, "x", &error));
  EXPECT_FALSE(error.isEmpty());
  QFile f(path + QStringLiteral("/inside.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep"));
}
