// The dialog helpers of the widget tests, and the test programs' own home.
#include "support/test_home.h"
#include "support/ui_helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemModel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <vector>

using ::testing::HasSubstr;

namespace {

// The failures `run` records, kept out of the test's own result.
std::vector<std::string> failuresOf(const std::function<void()>& run) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run();
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
  return out;
}

// A window left open is given up on after a fraction of a second here.
class DialogHelpers : public ::testing::Test {
protected:
  DialogHelpers() : saved_(uitest::closeTimeoutMs()) { uitest::closeTimeoutMs() = 300; }
  ~DialogHelpers() override { uitest::closeTimeoutMs() = saved_; }

private:
  int saved_;
};

}  // namespace

TEST_F(DialogHelpers, ActOnlyOnTheDialogOfTheirKindAndName) {
  QDialog outer;
  outer.setObjectName(QStringLiteral("Outer"));
  QDialog inner(&outer);
  inner.setObjectName(QStringLiteral("Inner"));
  QFileDialog files(&outer);
  files.setOption(QFileDialog::DontUseNativeDialog);
  QStringList acted;
  // Both are waiting while the outer dialog is the only one shown.
  auto onFiles = whenShown<QFileDialog>([&](QFileDialog* d) {
    acted << QStringLiteral("files");
    d->reject();
  });
  auto onInner = whenShown<QDialog>(QStringLiteral("Inner"), [&](QDialog* d) {
    acted << d->objectName();
    EXPECT_EQ(files.exec(), QDialog::Rejected);
    d->accept();
  });
  auto onOuter = whenShown<QDialog>(QStringLiteral("Outer"), [&](QDialog* d) {
    acted << d->objectName();
    EXPECT_EQ(inner.exec(), QDialog::Accepted);
    d->reject();
  });
  EXPECT_EQ(outer.exec(), QDialog::Rejected);
  EXPECT_EQ(acted, (QStringList{QStringLiteral("Outer"), QStringLiteral("Inner"), QStringLiteral("files")}));
}

TEST_F(DialogHelpers, AWindowLeftOpenIsClosedAndReportedByName) {
  QDialog dlg;
  dlg.setObjectName(QStringLiteral("Stubborn"));
  dlg.setWindowTitle(QStringLiteral("Stays"));
  int result = -1;
  auto leaveDialog = [&] {
    auto shown = whenShown<QDialog>([](QDialog*) {});
    result = dlg.exec();
  };
  EXPECT_NONFATAL_FAILURE(leaveDialog(), "QDialog \"Stubborn\" (\"Stays\") is still open 300 ms after");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());

  QMenu menu;
  menu.setObjectName(QStringLiteral("Menu"));
  menu.addAction(QStringLiteral("Удалить"));
  auto leaveMenu = [&] {
    auto shown = whenPopupShown<QMenu>([](QMenu*) {});
    EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
  };
  EXPECT_NONFATAL_FAILURE(leaveMenu(), "QMenu \"Menu\" is still open");
  EXPECT_FALSE(menu.isVisible());
}

TEST_F(DialogHelpers, AnotherDialogInTheWayIsClosedAndNothingShownIsReported) {
  QDialog stray;
  stray.setObjectName(QStringLiteral("Stray"));
  int result = -1;
  const auto failures = failuresOf([&] {
    auto shown = whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    result = stray.exec();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_THAT(failures[0], HasSubstr("waiting for QFileDialog, but QDialog \"Stray\" stayed open 300 ms; closed"));
  EXPECT_THAT(failures[1], HasSubstr("no QFileDialog was shown"));
}

// Whether the name field has the focus decides what QFileDialog::selectFile
// and typing key by key leave in the field (without it, "old" with the default
// extension names a file there, and the field turns into "old.ini" before the
// rest is typed): the typed name is taken either way, for a new file as for
// one that is there.
TEST_F(DialogHelpers, AFileDialogTakesTheTypedNameWhereverTheFocusIs) {
  QTemporaryDir dir;
  QFile existing(dir.filePath(QStringLiteral("old.ini")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  for (const bool focused : {false, true}) {
    for (const char* name : {"new.ini", "old.ini"}) {
      const QString typed = QString::fromLatin1(name);
      QFileDialog fd(nullptr, QStringLiteral("Сохранить как"));
      fd.setOption(QFileDialog::DontUseNativeDialog);
      fd.setOption(QFileDialog::DontConfirmOverwrite);
      fd.setAcceptMode(QFileDialog::AcceptSave);
      fd.setDefaultSuffix(QStringLiteral("ini"));
      fd.setDirectory(dir.path());
      auto shown = whenShown<QFileDialog>([&](QFileDialog* d) {
        auto* files = d->findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(dir.path())) == 1; }, 10000));
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("other.ini"));
        QApplication::setActiveWindow(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        if (focused)
          edit->setFocus();
        else
          edit->clearFocus();
        ASSERT_EQ(edit->hasFocus(), focused);
        typeFileNameAndAccept(d, typed);
      });
      EXPECT_EQ(fd.exec(), QDialog::Accepted) << focused << name;
      EXPECT_EQ(fd.selectedFiles(), QStringList{dir.filePath(typed)}) << focused << name;
    }
  }
}

// --- The test programs' own home ---------------------------------------------------

// Run alone by the next test with a stand-in for the user's home.
TEST(OwnHome, AFileDialogKeepsItsHistoryInTheTestsOwnHome) {
  const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  QFile::remove(own + QStringLiteral("/QtProject.conf"));
  {
    QTemporaryDir dir;
    QFileDialog fd;
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setAcceptMode(QFileDialog::AcceptSave);
    fd.setDirectory(dir.path());
    auto shown = whenShown<QFileDialog>([](QFileDialog* d) { typeFileNameAndAccept(d, QStringLiteral("a.ini")); });
    EXPECT_EQ(fd.exec(), QDialog::Accepted);
  }  // the dialog writes its history on the way out
  EXPECT_TRUE(QFile::exists(own + QStringLiteral("/QtProject.conf")));
  const QString user = qEnvironmentVariable(OwnTestHome::UserConfigVar);
  EXPECT_FALSE(user.isEmpty());
  EXPECT_TRUE(own.startsWith(QDir::homePath() + QLatin1Char('/'))) << own.toStdString();
  EXPECT_FALSE((own + QLatin1Char('/')).startsWith(QDir::cleanPath(user) + QLatin1Char('/'))) << own.toStdString();
}

TEST(OwnHome, TestProgramsLeaveTheUsersHomeUntouched) {
  QTemporaryDir user;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                          OwnTestHome::UserConfigVar})
    env.remove(QString::fromLatin1(var));
  env.insert(QStringLiteral("HOME"), user.path());
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=OwnHome.AFileDialogKeepsItsHistoryInTheTestsOwnHome")});
  ASSERT_TRUE(child.waitForFinished(100000));
  const std::string out = child.readAll().toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out;
  EXPECT_THAT(out, HasSubstr("[  PASSED  ] 1 test"));
  EXPECT_EQ(QDir(user.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{});
}
