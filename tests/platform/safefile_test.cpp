/*
 * Checks that safefile::write either replaces a file whole or leaves the old one as it was, and
 * that safefile::read takes just regular files within a size limit. Failures are provoked for
 * real, by a lowered file size limit, a missing folder, a folder in the target's place and special
 * files. After a failed write the tests look at the disk again as well as at the returned error
 * text.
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
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write call returns an error instead, so the signal has to be dealt with before the
  // limit is lowered.
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    // The soft limit may not exceed the hard one, or setrlimit fails. The hard limit stays
    // untouched, because a process without privileges could not raise it again in the destructor.
    lower.rlim_cur = std::min(bytes, saved_.rlim_max);
    ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~FileSizeLimit() {
    // The limit goes back first, so the default signal action is not restored while the low limit
    // still holds.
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
  // Declared outside the block so that the checks run after the limit is lifted; it covers the
  // whole process, including a test log written to a file.
  bool written = true;
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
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
  // The file inside makes the folder non-empty and shows afterwards that nothing in it was removed
  // to make room for the target.
  ASSERT_TRUE(safefile::write(path + QStringLiteral("/inside.txt"), "keep"));
  QString error;
  EXPECT_FALSE(safefile::write(path, "x", &error));
  EXPECT_FALSE(error.isEmpty());
  QFile f(path + QStringLiteral("/inside.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

#include "support/special_files.h"

TEST(SafeFile, ReadsOnlyARegularFileUpToItsLimitAndNeverWaits) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.ini"));
  ASSERT_TRUE(safefile::write(path, "[A]\r\nx=1\r\n"));
  // The content is exactly 10 bytes, two lines of 5, so a file as large as the limit is still
  // accepted.
  safefile::ReadResult r = safefile::read(path, 10);
  ASSERT_TRUE(r.ok()) << r.reason.toStdString();
  EXPECT_EQ(r.data, QByteArray("[A]\r\nx=1\r\n"));
  // A link to a regular file is read through.
  ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath(QStringLiteral("l"))).constData()), 0);
  EXPECT_TRUE(safefile::read(dir.filePath(QStringLiteral("l")), 10).ok());

  EXPECT_EQ(safefile::read(dir.filePath(QStringLiteral("none")), 10).status, safefile::ReadStatus::Missing);
  EXPECT_EQ(safefile::read(dir.path(), 10).status, safefile::ReadStatus::NotRegular);
  const struct {
    special::Kind kind;
    safefile::ReadStatus status;
  } cases[] = {
      {special::Kind::Fifo, safefile::ReadStatus::NotRegular},
      {special::Kind::Device, safefile::ReadStatus::NotRegular},
      {special::Kind::LinkToDevice, safefile::ReadStatus::NotRegular},
      {special::Kind::TooLarge, safefile::ReadStatus::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(special::NameOf(c.kind));
    const QString file = special::Make(c.kind, dir.filePath(QStringLiteral("b.ini")), "[A]\r\n", 11, true);
    ASSERT_FALSE(file.isEmpty());
    safefile::ReadResult got;
    // A plain open of a FIFO for reading waits until a writer appears, so the read runs under
    // EndsInTime and hands its result out through got.
    EXPECT_TRUE(special::EndsInTime([&] { got = safefile::read(file, 10); }, file));
    EXPECT_EQ(got.status, c.status);
    EXPECT_TRUE(got.data.isEmpty());
    EXPECT_FALSE(got.reason.isEmpty());
  }
  EXPECT_EQ(safefile::notReadText(QStringLiteral("/x/a.ini"), QStringLiteral("это папка, а не файл")),
            QStringLiteral("Файл \"/x/a.ini\" не прочитан: это папка, а не файл."));
}
