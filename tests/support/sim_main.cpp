// velto_sim: the simulated controller as a program of its own, for tests that
// drive the real configurator. It listens on one UDP address and port, answers
// as a controller of the given type and firmware, and keeps a file store that
// it can preload from a folder and writes back to a folder: each file as soon
// as the configurator has written it whole, and the whole store on exit.
// The start of a write ("writing <name>"), every file written whole ("stored
// <name> (<n> bytes)") and every file read to its end ("served <name> (<n>
// bytes)") are told on stdout. --delay makes a slow controller: every reply
// goes out that many milliseconds late. --late answers the nth request of one
// command (hexadecimal, e.g. 95) that many milliseconds late, once: with more
// than the link's time-out, that try's reply comes after its retry's.
//
//   velto_sim --listen 127.0.0.2:208 --type 18 --firmware 2.5
//             [--letter c] [--no-identity] [--user login=password]...
//             [--files DIR] [--store DIR] [--quit-after SECONDS] [--delay MS]
//             [--late COMMAND:N:MS]
//
// Ends on SIGTERM or SIGINT, or after --quit-after seconds. Exit codes: 0 done,
// 1 the store could not be written, 2 bad arguments, 77 the address could not
// be bound (a test takes that as "skipped": port 208 needs the right to bind it).

#include "platform/safefile.h"
#include "shell/login.h"
#include "shell/models.h"
#include "support/controller_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int ExitStoreFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitCannotBind = 77;

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char c = 1;
  (void)!::write(signalPipe[1], &c, 1);
}

void say(const QString& text) {
  std::fprintf(stderr, "velto_sim: %s\n", text.toLocal8Bit().constData());
}

// A controller-side name as a file name in a folder: a bare name only, so the
// peer cannot reach outside the folder.
void tell(const QString& text) {
  std::printf("velto_sim: %s\n", text.toLocal8Bit().constData());
  std::fflush(stdout);
}

bool isBareName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool storeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  if (!isBareName(name)) {
    say(QStringLiteral("file \"%1\" not stored: not a bare file name").arg(name));
    return false;
  }
  QString why;
  if (safefile::write(QDir(folder).filePath(name), bytes, &why)) return true;
  say(why);
  return false;
}

bool parseAddress(const QString& text, QHostAddress& address, quint16& port) {
  const int colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  const uint p = text.mid(colon + 1).toUInt(&ok);
  if (!ok || p > 65535) return false;
  port = quint16(p);
  return address.setAddress(text.left(colon)) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("velto_sim"));

  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("Simulated Velto controller on UDP"));
  cli.addHelpOption();
  const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("UDP address:port"),
                                  QStringLiteral("address:port"), QStringLiteral("127.0.0.2:208"));
  const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("controller type (18, 21, 25)"),
                                QStringLiteral("type"), QStringLiteral("18"));
  const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("firmware major.minor"),
                                    QStringLiteral("version"), QStringLiteral("2.5"));
  const QCommandLineOption letter(QStringLiteral("letter"), QStringLiteral("firmware version letter"),
                                  QStringLiteral("letter"));
  const QCommandLineOption noIdentity(QStringLiteral("no-identity"),
                                      QStringLiteral("stay silent to the identity request (firmware 1.x)"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("a user the controller accepts"),
                                QStringLiteral("login=password"));
  const QCommandLineOption files(QStringLiteral("files"), QStringLiteral("folder whose files the store starts with"),
                                 QStringLiteral("folder"));
  const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("folder the store is written to"),
                                 QStringLiteral("folder"));
  const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("end after this many seconds"),
                                     QStringLiteral("seconds"));
  const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("every reply goes out this late"),
                                 QStringLiteral("milliseconds"));
  const QCommandLineOption late(QStringLiteral("late"),
                                QStringLiteral("the nth request of the command (hex) is answered MS late, once"),
                                QStringLiteral("command:n:ms"));
  cli.addOptions({listen, type, firmware, letter, noIdentity, user, files, store, quitAfter, delay, late});
  cli.process(app);

  QHostAddress address;
  quint16 port = 0;
  if (!parseAddress(cli.value(listen), address, port)) {
    say(QStringLiteral("bad --listen \"%1\": expected a.b.c.d:port").arg(cli.value(listen)));
    return ExitUsage;
  }

  ControllerSim sim;
  if (!cli.isSet(noIdentity)) {
    bool ok = false;
    const uint t = cli.value(type).toUInt(&ok);
    const ControllerIdent* base = ok && t < 256 ? models::ModelIdentity(uint8_t(t)) : nullptr;
    const QStringList version = cli.value(firmware).split(QLatin1Char('.'));
    bool okMajor = false, okMinor = false;
    const uint major = version.value(0).toUInt(&okMajor);
    const uint minor = version.value(1).toUInt(&okMinor);
    if (!base || version.size() != 2 || !okMajor || !okMinor || major > 255 || minor > 255) {
      say(QStringLiteral("bad --type or --firmware"));
      return ExitUsage;
    }
    ControllerIdent id = *base;
    id.Major = uint8_t(major);
    id.Minor = uint8_t(minor);
    const QString l = cli.value(letter);
    if (l.size() > 1 || (l.size() == 1 && l[0].unicode() > 0x7F)) {
      say(QStringLiteral("bad --letter"));
      return ExitUsage;
    }
    id.Letter = l.isEmpty() ? ControllerIdent::NoLetter : uint8_t(l[0].unicode());
    sim.identity = id;
  }
  for (const QString& u : cli.values(user)) {
    const int eq = u.indexOf(QLatin1Char('='));
    if (eq <= 0) {
      say(QStringLiteral("bad --user \"%1\": expected login=password").arg(u));
      return ExitUsage;
    }
    // The controller keeps what the key file holds: the transformed password,
    // as the link sends it (16 characters at most).
    sim.users.insert(u.left(eq), login::EncodePassword(u.mid(eq + 1)).left(16));
  }
  if (cli.isSet(files)) {
    const QDir dir(cli.value(files));
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
      QFile in(f.filePath());
      if (!in.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(f.filePath()));
        return ExitUsage;
      }
      sim.files.insert(f.fileName(), in.readAll());
    }
  }
  if (cli.isSet(delay)) {
    bool ok = false;
    const int ms = cli.value(delay).toInt(&ok);
    if (!ok || ms < 0) {
      say(QStringLiteral("bad --delay"));
      return ExitUsage;
    }
    sim.replyDelayMs = ms;
  }
  if (cli.isSet(late)) {
    const QStringList parts = cli.value(late).split(QLatin1Char(':'));
    bool okCommand = false, okN = false, okMs = false;
    const uint command = parts.value(0).toUInt(&okCommand, 16);
    const int n = parts.value(1).toInt(&okN);
    const int ms = parts.value(2).toInt(&okMs);
    if (parts.size() != 3 || !okCommand || command > 255 || !okN || n < 1 || !okMs || ms <= 0) {
      say(QStringLiteral("bad --late \"%1\": expected command:n:ms").arg(cli.value(late)));
      return ExitUsage;
    }
    sim.faults.command = int(command);
    sim.faults.skip = n - 1;
    sim.faults.times = 1;
    sim.faults.delayMs = ms;
  }
  const QString storeFolder = cli.value(store);
  bool storeOk = true;
  if (!storeFolder.isEmpty()) {
    if (!QDir().mkpath(storeFolder)) {
      say(QStringLiteral("cannot create %1").arg(storeFolder));
      return ExitUsage;
    }
  }
  // Each started write and finished transfer is told on stdout, so a script can wait for it.
  sim.fileWriteBegun = [](const QString& name) { tell(QStringLiteral("writing %1").arg(name)); };
  sim.fileStored = [&](const QString& name) {
    if (!storeFolder.isEmpty()) storeOk &= storeFile(storeFolder, name, sim.files.value(name));
    tell(QStringLiteral("stored %1 (%2 bytes)").arg(name).arg(sim.files.value(name).size()));
  };
  sim.fileServed = [&](const QString& name) {
    tell(QStringLiteral("served %1 (%2 bytes)").arg(name).arg(sim.files.value(name).size()));
  };

  QString why;
  if (!sim.listenUdp(address, port, &why)) {
    say(QStringLiteral("cannot bind %1:%2: %3").arg(address.toString()).arg(port).arg(why));
    return ExitCannotBind;
  }

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    say(QStringLiteral("socketpair failed"));
    return ExitUsage;
  }
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

  if (cli.isSet(quitAfter)) {
    bool ok = false;
    const double seconds = cli.value(quitAfter).toDouble(&ok);
    if (!ok || seconds < 0) {
      say(QStringLiteral("bad --quit-after"));
      return ExitUsage;
    }
    QTimer::singleShot(int(seconds * 1000), &app, [] { QCoreApplication::quit(); });
  }

  tell(QStringLiteral("listening on %1:%2").arg(address.toString()).arg(sim.udpPort()));
  QCoreApplication::exec();

  if (!storeFolder.isEmpty())
    for (auto it = sim.files.cbegin(); it != sim.files.cend(); ++it)
      storeOk &= storeFile(storeFolder, it.key(), it.value());
  tell(QStringLiteral("%1 frames, %2 with a bad sum").arg(sim.frames.size()).arg(sim.badSums));
  return storeOk ? 0 : ExitStoreFailed;
}
