// The link over a pseudo-terminal: QSerialPort on one end, the simulated
// controller on the other.
#include "link/controller_link.h"
#include "link/serial_transport.h"
#include "model/boxes.h"
#include "support/controller_sim.h"
#include "support/link_transfer.h"
#include "support/recording_boxes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Serial : public ::testing::Test {
protected:
  void SetUp() override {
    const QString pty = sim.openPty();
    ASSERT_FALSE(pty.isEmpty());
    LinkSettings& s = link.Settings();
    s.LinkMode = 0;
    s.ComNumber = 3;
    s.ComDevices.insert(3, pty);
    // With no time per byte, the total is 150 ms however long the expected reply is, which keeps
    // the silent cases short.
    s.ComTimeouts.ReadTotalMultiplier = 0;
    s.ComTimeouts.ReadTotalConstant = 150;
    ControllerIdent id;
    id.ModelName = QStringLiteral("ВЕЛТО-3307ПМ");
    id.Year = 2023;
    id.Type = 21;
    id.Major = 1;
    id.Minor = 3;
    // Set before the link opens, so the simulator can answer identity requests from the start.
    // Tests compare what they read with this record.
    sim.identity = id;
    ASSERT_TRUE(link.OpenControllerLink()) << link.OpenError().toStdString();
  }

  // Reopened with `readIntervalMs` of silence ending a reply, and time enough
  // for a reply in two parts: a gap much shorter or much longer than the
  // silence is told apart however late the machine runs.
  void reopen(int readIntervalMs, int totalMs = 5000) {
    link.CloseControllerLink();
    link.Settings().ComTimeouts.ReadInterval = readIntervalMs;
    link.Settings().ComTimeouts.ReadTotalConstant = totalMs;
    ASSERT_TRUE(link.OpenControllerLink()) << link.OpenError().toStdString();
  }

  // A single exchange, where ReadIdentity would try twice: a second try could hide the failure a
  // test is looking for.
  bool oneExchange() {
    link.TxBuffer.fill(0);
    link.TxBuffer[0] = 1;
    link.TxBuffer[1] = 0xA2;
    return link.Transact(ControllerLink::AwaitReply);
  }

  RecordingBoxes rec;
  Boxes boxes{&rec, QStringLiteral("Velto")};
  ControllerLink link{boxes};
  ControllerSim sim;
};

}  // namespace

TEST_F(Serial, ReplyInOneWrite) {
  ControllerIdent got;
  ASSERT_TRUE(link.ReadIdentity(got));
  EXPECT_EQ(got, *sim.identity);
  ASSERT_EQ(sim.frames.size(), 1);
  EXPECT_EQ(sim.frames[0], QByteArray::fromHex("01a2a2"));
}

TEST_F(Serial, ReplyInTwoWritesWithAShortGapIsOneReply) {
  reopen(300);
  // The identity reply has 26 bytes, 24 of body plus length and sum, so it arrives as 10 and 16
  // with the pause between them.
  sim.faults.splitAt = 10;
  sim.faults.splitGapMs = 5;  // well inside the silence that ends a reply
  EXPECT_TRUE(oneExchange());
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Serial, AGapLongerThanTheSilenceEndsTheReplyEarly) {
  // The damaged reply leaves a reply owed for one read's time, which the
  // next request listens out first: a short read keeps that short.
  reopen(20, 300);
  sim.faults.splitAt = 10;
  sim.faults.splitGapMs = 400;
  EXPECT_FALSE(oneExchange());  // ten bytes are no whole frame
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка контрольной суммы ответа.")});
  // The rest of that reply, arriving later, is not taken for the next one.
  sim.faults = {};
  sim.faults.silent = true;
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(oneExchange());
}

TEST_F(Serial, SilenceGivesUpAfterTheTotalTime) {
  sim.faults.silent = true;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(oneExchange());
  EXPECT_GE(clock.elapsed(), 150);
  EXPECT_LT(clock.elapsed(), 2000);  // far from the default total of 2.5 s
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Serial, StaleBytesAreDrainedBeforeARequest) {
  // A well-formed value reply: A1 + FF + 00 gives the sum A0. Its sum would not give it away, so
  // it has to be removed before the request goes out.
  sim.inject(QByteArray::fromHex("03a1ff00a0"));
  ASSERT_TRUE(oneExchange());
  EXPECT_EQ(link.RxBuffer[1], 0xA2);
  // The record starts after the length and command bytes, hence index 2.
  EXPECT_EQ(ControllerIdent::FromBytes(&link.RxBuffer[2]).Type, 21);
}

TEST_F(Serial, AReplyOfAnotherRequestIsDroppedAndTheReadGoesOn) {
  // The link is opened a second time to pick up the longer total. It must exceed the 400 ms delay
  // below, or the wait would end before the identity comes.
  link.Settings().ComTimeouts.ReadTotalConstant = 2000;
  ASSERT_TRUE(link.OpenControllerLink());
  sim.faults.delayMs = 400;
  // A value reply that comes late, well before the identity and apart from it.
  QTimer::singleShot(50, &sim, [&] { sim.inject(ControllerSim::Frame(QByteArray::fromHex("a1000011223344"))); });
  ControllerIdent got;
  ASSERT_TRUE(link.ReadIdentity(got));
  EXPECT_EQ(got, *sim.identity);
  // One frame shows that the identity came within the first wait and not through a second try.
  EXPECT_EQ(sim.frames.size(), 1);
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Serial, MovesAFileBothWays) {
  // 21 characters repeated 15 times. The segments hold 128, 128 and 59 bytes, so both directions
  // include a short last one.
  const QByteArray data = QByteArray("Password.ini content ").repeated(15);  // 315 bytes: three segments
  ASSERT_TRUE(WriteWholeFile(link, QStringLiteral("Password.ini"), data));
  const auto back = ReadWholeFile(link, QStringLiteral("Password.ini"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, data);
  // The simulator counts requests with a wrong sum; none may occur in either direction.
  EXPECT_EQ(sim.badSums, 0);
}

TEST(SerialOpen, OnlyCom1ToCom8AndExistingDevices) {
  // No boxes are attached: opening shows nothing itself and leaves its reason in OpenError for the
  // caller.
  Boxes boxes(nullptr, QStringLiteral("Velto"));
  ControllerLink link(boxes);
  LinkSettings& s = link.Settings();
  // The values just below and just above the allowed range, and one far outside it. The number is
  // refused before a device is looked up.
  for (int n : {0, 9, 99}) {
    s.ComNumber = n;
    EXPECT_FALSE(link.OpenControllerLink()) << n;
    EXPECT_TRUE(link.OpenError().contains(QStringLiteral("от 1 до 8"))) << n;
  }
  s.ComNumber = 2;
  s.ComDevices.insert(2, QStringLiteral("/dev/velto-no-such-port"));
  EXPECT_FALSE(link.OpenControllerLink());
  // The text names both the port number the user chose and the device path behind it.
  EXPECT_TRUE(link.OpenError().startsWith(QStringLiteral("COM2: "))) << link.OpenError().toStdString();
  EXPECT_TRUE(link.OpenError().contains(QStringLiteral("/dev/velto-no-such-port")));
  EXPECT_FALSE(link.IsOpen());
}

TEST(SerialOpen, NamesTheCauseTheSystemGave) {
  // A plain file is no serial port: the system says why, and the text keeps it.
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain"));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Boxes boxes(nullptr, QStringLiteral("Velto"));
  ControllerLink link(boxes);
  link.Settings().ComNumber = 1;
  link.Settings().ComDevices.insert(1, plain);
  EXPECT_FALSE(link.OpenControllerLink());
  const QString text = link.OpenError();
  EXPECT_TRUE(text.startsWith(QStringLiteral("COM1: Не удалось открыть устройство ") + plain + ": "))
      << text.toStdString();
  // These two checks catch a cause that was lost on the way: a text saying that there was no
  // error, or one that breaks off after the colon.
  EXPECT_FALSE(text.contains(QStringLiteral("No error"))) << text.toStdString();
  EXPECT_FALSE(text.endsWith(QStringLiteral(": "))) << text.toStdString();
}

TEST(SerialOpen, ErrorTexts) {
  const QString dev = QStringLiteral("/dev/ttyUSB0");
  struct Case {
    // PermissionError alone is ambiguous. With denied set, the user lacks the right and the group
    // decides the advice: join it, or leave it to the administrator if it is root. Without denied,
    // another program holds the device.
    QSerialPort::SerialPortError error;
    bool denied;
    const char* group;
    const char* text;
  } cases[] = {
      {QSerialPort::DeviceNotFoundError, false, "", "Устройство /dev/ttyUSB0 не найдено."},
      {QSerialPort::PermissionError, true, "dialout",
       "Нет права открывать устройство /dev/ttyUSB0. Его открывают члены группы \"dialout\": добавьте пользователя "
       "в эту группу (sudo usermod -aG dialout ivan) и войдите в систему заново."},
      {QSerialPort::PermissionError, true, "root",
       "Нет права открывать устройство /dev/ttyUSB0: его может открыть только администратор."},
      {QSerialPort::PermissionError, false, "", "Устройство /dev/ttyUSB0 занято другой программой."},
      {QSerialPort::ResourceError, false, "", "Не удалось открыть устройство /dev/ttyUSB0: Input/output error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SerialOpenErrorText(c.error, dev, QStringLiteral("Input/output error"), c.denied,
                                  QString::fromUtf8(c.group), QStringLiteral("ivan")),
              QString::fromUtf8(c.text))
        << c.text;
}
