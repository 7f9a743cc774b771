#pragma once
// Every test program runs with a home, configuration, data, cache and
// runtime folder of its own and without the desktop's session bus, so that
// what Qt keeps there (the file dialog's history in QtProject.conf, caches)
// or a keyring never touches the user's. The folders go when the program
// ends. UserConfigVar names the user's own configuration folder for the test
// that checks it stays untouched.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

class OwnTestHome {
public:
  static constexpr const char* UserConfigVar = "VELTO_TEST_USER_CONFIG";

  OwnTestHome() : dir_(QDir::tempPath() + QStringLiteral("/velto-test-home-XXXXXX")) {
    if (!dir_.isValid()) {
      std::fprintf(stderr, "no folder for the test's own home: %s\n", qPrintable(dir_.errorString()));
      std::exit(1);
    }
    // A test program started by another keeps the outer user's folder.
    if (qEnvironmentVariableIsEmpty(UserConfigVar)) {
      const QByteArray config = qgetenv("XDG_CONFIG_HOME");
      qputenv(UserConfigVar, config.isEmpty() ? qgetenv("HOME") + "/.config" : config);
    }
    const QString home = dir_.path();
    const struct {
      const char* var;
      const char* sub;
    } folders[] = {{"HOME", ""},
                   {"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_STATE_HOME", "/.local/state"},
                   {"XDG_CACHE_HOME", "/.cache"},
                   {"XDG_RUNTIME_DIR", "/run"}};
    for (const auto& f : folders) {
      const QString path = home + QLatin1String(f.sub);
      QDir().mkpath(path);
      qputenv(f.var, QFile::encodeName(path));
    }
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=%1/run/no-bus").arg(home)));
  }

private:
  QTemporaryDir dir_;
};
