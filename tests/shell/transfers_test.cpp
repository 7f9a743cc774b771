/*
 * Runs the shell's transfer commands against a simulated controller and checks both ends of each
 * exchange. The fixture joins the application context, recorded message boxes, the simulator and
 * the transfer object. A test sets the simulator's identity, files or faults, queues the box
 * answers and runs a command, then looks at the result, the boxes, the frames received and the
 * files stored. Answers must be queued before the command, which runs to its end inside the call.
 * A derived fixture repeats the late-reply cases over UDP and a serial line.
 */
#include "link/crc32.h"
#include "model/image.h"
#include "shell/app_context.h"
#include "shell/proc.h"
#include "shell/transfers.h"
#include "shell_fixture.h"
#include "support/controller_sim.h"
#include "support/sim_link.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <functional>

namespace {

// Takes the model table's entry for the type, so the name and the other fields are the program's
// own, and overrides the version. The table's answer is dereferenced unchecked: the type must be
// one it knows, as 18, 21 and 25 are.
ControllerIdent identity(uint8_t type, uint8_t major, uint8_t minor, uint8_t letter = 0xFF) {
  ControllerIdent id = *models::ModelIdentity(type);
  id.Major = major;
  id.Minor = minor;
  id.Letter = letter;
  return id;
}

// The configurator and a simulated controller on UDP loopback.
class TransferTest : public ::testing::Test {
protected:
  TransferTest() {
    RegisterShellItems(app.registry);
    RegisterStubPorts(app.registry);
    app.tree.CreateTree();
    // EXPECT and not ASSERT: a googletest ASSERT returns from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(ConnectLinkToSim(app.link, sim));
    sim.identity = identity(18, 2, 5);
    app.link.LoggedIn = true;
    transfers.SettlingMs = 0;
  }

  // The frames of one command, by command code.
  QList<QByteArray> framesOf(uint8_t command) const {
    QList<QByteArray> out;
    // The command code is a frame's second byte; the size is tested first so that a shorter frame
    // is skipped and not read past its end.
    for (const QByteArray& f : sim.frames)
      if (f.size() > 1 && uint8_t(f[1]) == command) out << f;
    return out;
  }
  // Byte i is seed + 7 * i cut to eight bits, so seed 3 gives 3, 10, 17. A shift by one 128-byte
  // segment adds 896, which is 128 modulo 256, so swapped neighbouring segments show in a
  // comparison.
  QByteArray fileBytes(int size, char seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char(seed + i * 7);
    return b;
  }
  // Creates the file or replaces its content. The QFile closes as it goes out of scope, so the
  // bytes are on disk before the caller passes the path on.
  QString localFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Declaration order matters: app is given the address of boxes and transfers is given app, so
  // each comes after what it uses and is destroyed before it.
  RecordingBoxes boxes;
  AppContext app{&boxes, QString()};
  ControllerSim sim;
  int logins = 0;
  // Takes the place of the password dialog. The constructor has already set LoggedIn, so the count
  // stays 0 until something logs the link out.
  Transfers transfers{app, [this] {
                        ++logins;
                        app.link.LoginName = QStringLiteral("admin");
                        app.link.LoggedIn = true;
                        return true;
                      }};
  QTemporaryDir dir;
};

}  // namespace

TEST_F(TransferTest, WriteConfigurationInSegmentsWithOneFileCrc) {
  boxes.answer(mrOk);
  ASSERT_EQ(transfers.WriteConf(), Transfers::Result::Done) << boxes.errors().join('|').toStdString();
  const int size = app.model.ConfigImageSize;
  ASSERT_TRUE(sim.files.contains(QStringLiteral("Vel3307.cfg")));
  const QByteArray stored = sim.files.value(QStringLiteral("Vel3307.cfg"));
  EXPECT_EQ(stored, QByteArray(reinterpret_cast<const char*>(app.model.image.data()), size));
  EXPECT_EQ(boxes.questions().value(0),
            QStringLiteral("Записать в RTU c IP адресом \r\r127.0.0.1\r\r размер файла = %1").arg(size));
  const auto writes = framesOf(0x96);
  // Rounds up to whole segments: 300 bytes give (300 + 127) / 128 = 3 frames, 256 bytes give 2.
  ASSERT_EQ(writes.size(), (size + 127) / 128);
  for (int i = 0; i < writes.size(); ++i) {
    const QByteArray& f = writes[i];
    uint32_t offset;
    // The segment's file offset takes four bytes from position 15. It is copied and not cast,
    // since that address need not be aligned for a uint32_t.
    std::memcpy(&offset, f.constData() + 15, 4);
    EXPECT_EQ(offset, uint32_t(i * 128));
    // Byte 23 is the segment's length. For 300 bytes the third frame must say 300 - 2 * 128 = 44;
    // an exact multiple gives 128 in the last frame too.
    EXPECT_EQ(uint8_t(f[23]), i + 1 < writes.size() ? 128 : size - i * 128);
  }
}

// The place name goes to the controller, is then changed in the tree alone, and must come back
// with the read.
TEST_F(TransferTest, WrittenConfigurationReadsBackIntoTheSameTree) {
  auto* processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  processor->Place = QStringLiteral("Котельная");
  boxes.answer(mrOk);
  ASSERT_EQ(transfers.WriteConf(), Transfers::Result::Done);
  // Looked up again after each transfer, so the test does not rely on the tree still holding the
  // same object.
  processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  processor->Place = QStringLiteral("другое");
  ASSERT_EQ(transfers.ReadConf(), Transfers::Result::Done) << boxes.errors().join('|').toStdString();
  processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  EXPECT_EQ(processor->Place, QStringLiteral("Котельная"));
}

// The tree is type 18, version 2.3, and the controller answers as 21, version 1.3, so taking over
// anything before the file has proved good would show in one of the checks.
TEST_F(TransferTest, FailedReadLeavesTreeAndIdentityAsTheyWere) {
  app.model.Ident = identity(18, 2, 3);
  sim.identity = identity(21, 1, 3);
  sim.files[QStringLiteral("VeltoPM.cfg")] = QByteArray(300, 'x');  // not an image
  const int boards = app.tree.Controller()->Node->count();
  EXPECT_EQ(transfers.ReadConf(), Transfers::Result::Failed);
  EXPECT_EQ(app.tree.Controller()->ControllerType, 18);
  EXPECT_EQ(app.model.Ident, identity(18, 2, 3));
  EXPECT_EQ(app.tree.Controller()->Node->count(), boards);
}

TEST_F(TransferTest, SilentControllerIsKnownByItsFile) {
  sim.identity.reset();
  sim.files[QStringLiteral("VeltoPM.cfg")] = QByteArray(16, '\0');
  EXPECT_EQ(transfers.DetectController(), QStringLiteral("VeltoPM.cfg"));
  EXPECT_EQ(app.model.Ident.Type, 21);
  EXPECT_EQ(app.model.Ident.Major, 1);
  EXPECT_EQ(app.model.Ident.Minor, 3);
  EXPECT_EQ(app.model.Ident.Year, 2023);
  // The identity's model name ends in a blank, which belongs to the comparison.
  EXPECT_EQ(app.model.Ident.ModelName, QStringLiteral("ВЕЛТО-3307ПМ "));
}

// Three detections on one fixture: 2.6 is newer than this program accepts, 2.5 with a letter is
// accepted, and silence with no file stored finds nothing. Both failures return an empty name.
TEST_F(TransferTest, NewerFirmwareOrNoControllerKeepsTheIdentity) {
  const ControllerIdent before = app.model.Ident;
  sim.identity = identity(18, 2, 6);
  EXPECT_EQ(transfers.DetectController(), QString());
  EXPECT_EQ(boxes.errors().last(), QStringLiteral("Обновите программу \"Конфигуратор ВЕЛТО\"."));
  EXPECT_EQ(app.model.Ident, before);
  sim.identity = identity(18, 2, 5, 'b');
  EXPECT_EQ(transfers.DetectController(), QStringLiteral("Vel3307.cfg"));
  // The accepted detection may have replaced the identity, so it is put back for the last
  // comparison.
  app.model.Ident = before;
  sim.identity.reset();
  EXPECT_EQ(transfers.DetectController(), QString());
  EXPECT_EQ(boxes.errors().last(), QStringLiteral("Контроллер ВЕЛТО не найден"));
  EXPECT_EQ(app.model.Ident, before);
}

// The tree is of type 18 and the controller says 21, so the write must end before its first
// segment frame.
TEST_F(TransferTest, ConfigurationOfAnotherTypeIsNotWritten) {
  sim.identity = identity(21, 1, 3);
  EXPECT_EQ(transfers.WriteConf(), Transfers::Result::Failed);
  EXPECT_TRUE(boxes.errors().last().endsWith(QStringLiteral("Запись отменена.")));
  EXPECT_TRUE(framesOf(0x96).isEmpty());
}

// A refused password clears LoggedIn, so the next command goes through the login callback. The
// count is 1 and not 2 because the first write found the fixture logged in.
TEST_F(TransferTest, RejectedPasswordLogsTheUserOut) {
  sim.faults.status = 1234;
  boxes.answer(mrOk);
  EXPECT_EQ(transfers.WriteAuto(localFile(QStringLiteral("a.shm"), fileBytes(300, 1))), Transfers::Result::Failed);
  EXPECT_FALSE(app.link.LoggedIn);
  EXPECT_TRUE(boxes.errors().last().contains(QStringLiteral("Не верный пароль.")));
  sim.faults.status = -1;
  boxes.answer(mrOk);
  EXPECT_EQ(transfers.WriteAuto(localFile(QStringLiteral("a.shm"), fileBytes(300, 1))), Transfers::Result::Done);
  EXPECT_EQ(logins, 1);  // the next transfer asked again
}

// Declined is a result of its own, which lets a caller tell the user's Cancel from both a failure
// and a finished write.
TEST_F(TransferTest, DeclinedWriteSendsNothingAndIsNotACompletion) {
  boxes.answer(mrCancel);
  EXPECT_EQ(transfers.WriteAuto(localFile(QStringLiteral("a.shm"), fileBytes(10, 1))), Transfers::Result::Declined);
  EXPECT_TRUE(framesOf(0x96).isEmpty());
}

TEST_F(TransferTest, ReadAutomationWritesTheLocalFileOnlyAfterAWholeRead) {
  const QString path = localFile(QStringLiteral("local.shm"), "keep me");
  sim.files[QStringLiteral("Auto.shm")] = fileBytes(300, 3);
  sim.faults.silent = true;
  // More silent replies than the read has retries, so it has to give up.
  sim.faults.times = 1000;
  EXPECT_EQ(transfers.ReadAuto(path), Transfers::Result::Failed);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep me"));
  // Closed because the next read writes this same file; opening it again then shows the new
  // content.
  f.close();
  sim.faults = {};
  EXPECT_EQ(transfers.ReadAuto(path), Transfers::Result::Done);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), fileBytes(300, 3));
}

// An empty file is a good read of zero bytes, so without the question it would wipe the local
// file.
TEST_F(TransferTest, EmptyAutomationFileAsksBeforeItReplacesALocalOne) {
  const QString path = localFile(QStringLiteral("local.shm"), "keep me");
  sim.files[QStringLiteral("Auto.shm")] = QByteArray();
  boxes.answer(mrCancel);
  EXPECT_EQ(transfers.ReadAuto(path), Transfers::Result::Declined);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

// The name firmware_v25.bin has 16 characters and its first 12 are firmware_v25, so here the cut
// takes the extension away. The second name differs from Auto.shm only in letter case and must
// still be refused.
TEST_F(TransferTest, ProgramNameIsCutTo12AndServiceNamesAreRefused) {
  boxes.answer(mrOk);
  EXPECT_EQ(transfers.WriteProg(localFile(QStringLiteral("firmware_v25.bin"), fileBytes(200, 5))),
            Transfers::Result::Done);
  EXPECT_TRUE(sim.files.contains(QStringLiteral("firmware_v25")));
  EXPECT_EQ(transfers.WriteProg(localFile(QStringLiteral("auto.SHM"), fileBytes(20, 5))), Transfers::Result::Failed);
  EXPECT_FALSE(sim.files.contains(QStringLiteral("auto.SHM")));
}

TEST_F(TransferTest, SetTimeSendsTheInjectedClock) {
  app.link.SetClock([] { return QDateTime(QDate(2026, 12, 18), QTime(21, 7, 9, 250)); });
  EXPECT_EQ(transfers.SetTime(), Transfers::Result::Done);
  // Seconds and milliseconds travel as one number: 9 * 1000 + 250 = 9250.
  EXPECT_EQ(sim.clock.millis, 9250);
  EXPECT_EQ(sim.clock.minute, 7);
  EXPECT_EQ(sim.clock.hour, 21);
  EXPECT_EQ(sim.clock.day, 18);
  EXPECT_EQ(sim.clock.month, 12);
  EXPECT_EQ(sim.clock.year, 26);
  sim.faults.silent = true;
  EXPECT_EQ(transfers.SetTime(), Transfers::Result::Failed);
  EXPECT_EQ(boxes.errors().last(), QStringLiteral("Ошибка установки времени"));
}

// The flag set by hand acts as a command still running; the new one must return before it sends a
// frame.
TEST_F(TransferTest, OneCommandAtATime) {
  app.ControllerBusy = true;
  EXPECT_EQ(transfers.WriteConf(), Transfers::Result::Busy);
  EXPECT_TRUE(sim.frames.isEmpty());
}

TEST_F(TransferTest, ALinkThatDoesNotOpenSaysWhyInsteadOfNoController) {
  QUdpSocket holder;  // port taken by another program
  // Port 0 lets the system pick a free one, and the socket holds it to the end of the test, so the
  // link cannot bind it.
  ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
  struct Case {
    const char* what;
    std::function<void(LinkSettings&)> set;
    QString cause;
  } cases[] = {
      {"no controller address yet", [](LinkSettings& s) { s.DestIP = {}; },
       QStringLiteral("Не задан IP адрес RTU (0.0.0.0).")},
      {"own port taken", [&](LinkSettings& s) { s.LocalPort = holder.localPort(); },
       QStringLiteral("UDP-порт %1 на адресе 127.0.0.1 уже занят другой программой.").arg(holder.localPort())},
  };
  for (const Case& c : cases) {
    for (auto command : {&Transfers::ReadConf, &Transfers::WriteConf}) {
      // Connecting again restores good settings, which the case then spoils in one place.
      ASSERT_TRUE(ConnectLinkToSim(app.link, sim));
      c.set(app.link.Settings());
      boxes.reset();
      EXPECT_EQ((transfers.*command)(), Transfers::Result::Failed) << c.what;
      EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Ошибка при инициализации порта\r\n") + c.cause}) << c.what;
    }
  }
  EXPECT_TRUE(sim.frames.isEmpty());
}

// The stored image is of type 18 while the controller calls itself 25. The read must keep the
// image's type, and writing that tree back must then be refused.
TEST_F(TransferTest, ReadConfigurationKeepsTheImagesTypeAndIsNotWrittenToAnother) {
  auto* processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  processor->Place = QStringLiteral("Подстанция 18");
  ASSERT_TRUE(BuildImage(app.model, app.configRoot, QStringLiteral("a.cfg")));
  const int size = app.model.ConfigImageSize;
  ASSERT_EQ(app.model.image.data()[0x0F], 18);
  sim.files[QStringLiteral("Vel3307.cfg")] = QByteArray(reinterpret_cast<const char*>(app.model.image.data()), size);
  sim.identity = identity(25, 2, 5);

  ASSERT_EQ(transfers.ReadConf(), Transfers::Result::Done) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(app.tree.Controller()->ControllerType, 18);
  processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  EXPECT_EQ(processor->Place, QStringLiteral("Подстанция 18"));
  ASSERT_TRUE(BuildImage(app.model, app.configRoot, QStringLiteral("a.cfg")));
  EXPECT_EQ(app.model.ConfigImageSize, size);  // nothing of the tree read was dropped

  // Drops the frames of the read, so that the last check sees only what the write sent.
  sim.frames.clear();
  EXPECT_EQ(transfers.WriteConf(), Transfers::Result::Failed);
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].endsWith(QStringLiteral("Запись отменена."))) << boxes.errors()[0].toStdString();
  EXPECT_TRUE(framesOf(0x96).isEmpty());
}

// The refusal must come before the question. An OK is queued all the same: a question asked by
// mistake would be answered, recorded and followed by frames.
TEST_F(TransferTest, AnEmptyFileIsRefusedByTheNameTheUserChoseAndNothingIsSent) {
  const struct {
    const char* file;
    std::function<Transfers::Result(const QString&)> write;
  } cases[] = {
      {"empty.shm", [this](const QString& p) { return transfers.WriteAuto(p); }},
      {"empty.bin", [this](const QString& p) { return transfers.WriteProg(p); }},
      {"keys.ini", [this](const QString& p) { return transfers.WritePswrd(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    boxes.reset();
    boxes.answer(mrOk);
    const QString path = localFile(QString::fromUtf8(c.file), {});
    EXPECT_EQ(c.write(path), Transfers::Result::Failed);
    EXPECT_EQ(boxes.errors(),
              QStringList{QStringLiteral("Файл \"%1\" пуст: в контроллер он не записывается.").arg(QDir::toNativeSeparators(path))});
    EXPECT_TRUE(boxes.questions().isEmpty());
    EXPECT_TRUE(sim.frames.isEmpty());
  }
}

// VeltoPM.cfg is stored on purpose: a search by file would find it, as it does for a silent
// controller, and return its name.
TEST_F(TransferTest, AnIdentityOfTypeZeroIsNoController) {
  ControllerIdent zero = identity(18, 2, 5);
  zero.Type = 0;
  sim.identity = zero;
  sim.files[QStringLiteral("VeltoPM.cfg")] = QByteArray(16, '\0');
  const ControllerIdent before = app.model.Ident;
  EXPECT_EQ(transfers.DetectController(), QString());
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Контроллер ВЕЛТО не найден")});
  EXPECT_TRUE(framesOf(0x94).isEmpty());  // an answered identity is not followed by a search
  EXPECT_EQ(app.model.Ident, before);
}

namespace {

// The second segment's first try is answered 60 ms after its time-out and
// its retry at once; every reply of this controller takes 100 ms, so the
// late one comes while the link waits for the next segment.
class LateSegmentTransfer : public TransferTest, public ::testing::WithParamInterface<bool> {
protected:
  static constexpr int TimeoutMs = 250;

  LateSegmentTransfer() {
    // The base constructor has already connected the link; this second call replaces that
    // connection by the line under test with the time-out above.
    if (GetParam()) {
      EXPECT_TRUE(ConnectLinkToSimPty(app.link, sim, TimeoutMs));
    } else {
      EXPECT_TRUE(ConnectLinkToSim(app.link, sim, TimeoutMs));
    }
    sim.replyDelayMs = 100;
    // The fault applies to 0x95, the read of a file segment: one request passes, the second is
    // delayed by 250 + 60 = 310 ms, and its retry is no longer affected.
    sim.faults.command = 0x95;
    sim.faults.skip = 1;
    sim.faults.times = 1;
    sim.faults.delayMs = TimeoutMs + 60;
  }
};

}  // namespace

TEST_P(LateSegmentTransfer, ConfigurationReadsWhole) {
  auto* processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  processor->Place = QStringLiteral("Котельная");
  ASSERT_TRUE(BuildImage(app.model, app.configRoot, QStringLiteral("a.cfg")));
  const QByteArray stored(reinterpret_cast<const char*>(app.model.image.data()), app.model.ConfigImageSize);
  // More than three segments, so that others follow the delayed second one and could be mixed up
  // with it.
  ASSERT_GT(stored.size(), 3 * 128);
  sim.files[QStringLiteral("Vel3307.cfg")] = stored;
  processor->Place = QStringLiteral("другое");
  // Spoils the model's image, so the comparison below cannot pass on what was left there. The
  // stored bytes are a copy and stay whole.
  app.model.image.data()[0] = 0;

  ASSERT_EQ(transfers.ReadConf(), Transfers::Result::Done) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(app.model.image.data()), stored.size()), stored);
  processor = static_cast<TProc*>(app.tree.Controller()->Node->firstChild()->data());
  EXPECT_EQ(processor->Place, QStringLiteral("Котельная"));
}

TEST_P(LateSegmentTransfer, AutomationFileReadsWhole) {
  QByteArray bytes(600, '\0');
  // 600 bytes make 128 each of A to D and 88 of E, so a segment taken twice or out of place
  // changes the content even when the length is right.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char('A' + i / 128);  // a letter per segment
  sim.files[QStringLiteral("Auto.shm")] = bytes;
  const QString path = dir.filePath(QStringLiteral("auto.shm"));
  ASSERT_EQ(transfers.ReadAuto(path), Transfers::Result::Done) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
}

// The lambda names the cases: false runs as Udp, true as Serial.
INSTANTIATE_TEST_SUITE_P(BothLines, LateSegmentTransfer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Udp"; });

// The second segment's reply is sent twice. The copy must neither pass for the third segment nor
// end the read as an unexpected answer.
TEST_F(TransferTest, ACopyThatComesWithItsReplyIsDropped) {
  const QString path = dir.filePath(QStringLiteral("auto.shm"));
  sim.files[QStringLiteral("Auto.shm")] = fileBytes(600, 3);
  sim.faults.command = 0x95;
  sim.faults.skip = 1;
  sim.faults.times = 1;
  sim.faults.twice = true;
  EXPECT_EQ(transfers.ReadAuto(path), Transfers::Result::Done) << boxes.errors().join('|').toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), fileBytes(600, 3));
}

TEST_F(TransferTest, AReplyNothingAskedForFailsTheReadAndWritesNothing) {
  // Just before the last segment's reply an answer of the same shape comes
  // that no request is owed: which of the two is the last segment's cannot
  // be told, so the read ends with a message and the local file stays.
  const QString path = localFile(QStringLiteral("local.shm"), "keep me");
  sim.files[QStringLiteral("Auto.shm")] = fileBytes(600, 3);
  sim.fileServed = [&](const QString&) {
    // The length byte 0x58 is 88, just what the last segment of 600 bytes holds (600 - 4 * 128),
    // so size does not give the extra answer away.
    sim.inject(ControllerSim::Frame(QByteArray::fromHex("95000058") + QByteArray(88, 'Z')));
  };
  EXPECT_EQ(transfers.ReadAuto(path), Transfers::Result::Failed);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Ошибка чтения файла. Контроллер прислал лишний ответ: "
                                                       "нельзя поручиться, что сегменты файла не перепутаны.")});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}
