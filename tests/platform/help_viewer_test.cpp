/*
 * Runs HelpViewer against real processes and files in a temporary folder. The command text in
 * hh.exe form and the program really started are separate things, and both are checked. A sleep of
 * 30 seconds acts as a viewer that stays open, and a tiny shell script as one that is found or
 * started, so the tests need a POSIX system.
 */
#include "platform/help_viewer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>

namespace {

class HelpViewerTest : public ::testing::Test {
protected:
  // An empty file is enough, since these tests need the help file to exist and not to be readable
  // as help. EXPECT is used because ASSERT does not compile in a constructor.
  HelpViewerTest() {
    chm = dir.filePath(QStringLiteral("Velto.chm"));
    QFile f(chm);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Puts an executable script under a viewer's name into the temporary folder.
  QString fakeProgram(const QString& name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    // setPermissions() replaces the whole set, so reading and writing are named again beside the
    // execute right.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  QTemporaryDir dir;
  QString chm;
};

// Signal 0 sends nothing and just tests whether the pid exists. An ended child that was not yet
// waited for still exists, so true also means it was reaped.
bool processGone(qint64 pid) { return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH; }

}  // namespace

TEST_F(HelpViewerTest, KeepsTheWindowsCommandAndStartsTheViewerWithArguments) {
  EXPECT_EQ(HelpViewer::CommandText(15, QStringLiteral("/opt/velto/Velto.chm")),
            QStringLiteral("hh.exe -mapid 15 /opt/velto/Velto.chm"));
  HelpViewer help;
  help.setViewer(HelpViewer::Viewer{QStringLiteral("sleep"), {QStringLiteral("30")}});
  QString error;
  ASSERT_TRUE(help.Show(16, chm, &error)) << error.toStdString();
  EXPECT_EQ(help.HelpCommandLine(), QStringLiteral("hh.exe -mapid 16 ") + chm);
  ASSERT_NE(help.Process(), nullptr);
  // Noted now, because Process() refers to the new viewer after the next Show().
  const qint64 first = help.Process()->processId();
  EXPECT_EQ(help.Process()->state(), QProcess::Running);

  // A second request closes the viewer started before.
  ASSERT_TRUE(help.Show(37, chm, &error)) << error.toStdString();
  // There is no waiting here: Show() itself must return after the old viewer has ended.
  EXPECT_TRUE(processGone(first));
  const qint64 second = help.Process()->processId();
  EXPECT_NE(second, first);
  EXPECT_EQ(help.HelpCommandLine(), QStringLiteral("hh.exe -mapid 37 ") + chm);
  help.Close();
  EXPECT_TRUE(processGone(second));
}

TEST_F(HelpViewerTest, ContextAndFileGoIntoTheArgumentsAsTheyAre) {
  HelpViewer help;
  // A file name with blanks and shell characters stays one argument.
  const QString odd = dir.filePath(QStringLiteral("a b;$(x).chm"));
  QFile f(odd);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  help.setViewer(HelpViewer::Viewer{fakeProgram(QStringLiteral("xchm")),
                                    {QStringLiteral("--contextid={context}"), QStringLiteral("{file}")}});
  ASSERT_TRUE(help.Show(30, odd));
  // The placeholder is replaced inside its argument, and no shell sees the list, so $(x) is not
  // expanded.
  EXPECT_EQ(help.StartedArguments(), (QStringList{QStringLiteral("--contextid=30"), odd}));
}

TEST_F(HelpViewerTest, FindsXchmBeforeKchmviewerOnThePath) {
  // PATH belongs to the whole process, so the old value is kept and put back at the end.
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", dir.path().toLocal8Bit());
  EXPECT_FALSE(HelpViewer::FindViewer().has_value());
  fakeProgram(QStringLiteral("kchmviewer"));
  auto v = HelpViewer::FindViewer();
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->program.endsWith(QStringLiteral("/kchmviewer")));
  EXPECT_EQ(v->arguments, QStringList{QStringLiteral("{file}")});
  // Both programs are in the folder from here on, so the result shows the preference.
  fakeProgram(QStringLiteral("xchm"));
  v = HelpViewer::FindViewer();
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->program.endsWith(QStringLiteral("/xchm")));
  EXPECT_EQ(v->arguments.value(0), QStringLiteral("--contextid={context}"));
  qputenv("PATH", oldPath);
}

TEST_F(HelpViewerTest, NoViewerOrNoHelpFileIsSaidClearly) {
  HelpViewer help;
  help.setViewer(std::nullopt);
  QString error;
  EXPECT_FALSE(help.Show(1, chm, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("xchm"))) << error.toStdString();
  // The command text is set even when nothing could be started.
  EXPECT_EQ(help.HelpCommandLine(), QStringLiteral("hh.exe -mapid 1 ") + chm);

  // The viewer is valid again, leaving the missing file as the one cause of failure.
  help.setViewer(HelpViewer::Viewer{QStringLiteral("sleep"), {QStringLiteral("30")}});
  EXPECT_FALSE(help.Show(1, dir.filePath(QStringLiteral("missing.chm")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("не найден"))) << error.toStdString();

  help.setViewer(HelpViewer::Viewer{dir.filePath(QStringLiteral("no-such-viewer")), {}});
  EXPECT_FALSE(help.Show(1, chm, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("не запускается"))) << error.toStdString();
}
