// The link over UDP loopback against the simulated controller.
#include "link/controller_link.h"
#include "link/udp_transport.h"
#include "model/boxes.h"
#include "support/controller_sim.h"
#include "support/sim_link.h"
#include "support/link_transfer.h"
#include "support/recording_boxes.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// Checks the link over real UDP sockets on the loopback interface, with the simulated controller
// as the peer. ConnectLinkToSim prepares the link's settings before it is opened, and tests then
// steer the simulator through its files, users, values and faults. Late, foreign and damaged
// datagrams get the most attention, because UDP keeps datagrams apart but does not say which
// request one belongs to. The last tests leave the simulator out: one uses UdpTransport directly
// to see whose replies count after a broadcast, the others check refused settings and the choice
// of the PC's own address.
ControllerIdent identityOf(uint8_t type, uint8_t major, uint8_t minor) {
  ControllerIdent id;
  id.ModelName = QStringLiteral("ВЕЛТО-3307");
  id.Year = 2024;
  id.Type = type;
  id.Major = major;
  id.Minor = minor;
  return id;
}

class Udp : public ::testing::Test {
protected:
  void SetUp() override {
    // The link has to know where the simulator is before it opens, so this order cannot be
    // swapped.
    ASSERT_TRUE(ConnectLinkToSim(link, sim));
    ASSERT_TRUE(link.OpenControllerLink()) << link.OpenError().toStdString();
  }

  RecordingBoxes rec;
  Boxes boxes{&rec, QStringLiteral("Velto")};
  ControllerLink link{boxes};
  ControllerSim sim;
};

}  // namespace

TEST_F(Udp, IdentifiesAndMovesFilesBothWays) {
  sim.identity = identityOf(18, 2, 5);
  ControllerIdent got;
  ASSERT_TRUE(link.ReadIdentity(got));
  EXPECT_EQ(got, *sim.identity);

  // The simulator knows the same name and password as the link, so the writes go out in the long
  // form with digest and CRC.
  sim.users.insert(QStringLiteral("admin"), QStringLiteral("xyz"));
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("xyz");
  QByteArray data(1000, '\0');
  // The pattern makes neighbouring segments differ, so a segment written twice or swapped with the
  // next one would show.
  for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  ASSERT_TRUE(WriteWholeFile(link, QStringLiteral("Vel3307.cfg"), data));
  EXPECT_EQ(sim.files.value(QStringLiteral("Vel3307.cfg")), data);
  EXPECT_EQ(sim.lastFileCrc, CalcCrc32(data.size(), data.constData()));
  // The first frame is the identity request. A write needs no search for the file first, so the
  // other eight are all segments.
  EXPECT_EQ(sim.frames.size(), 1 + 8);  // seven segments of 128 and one of 104
  // The last segment has just 104 bytes, yet its frame is as long as the others because the data
  // field is padded to 128.
  EXPECT_EQ(sim.frames.back().size(), 163);

  const auto back = ReadWholeFile(link, QStringLiteral("Vel3307.cfg"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, data);
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Udp, RejectedPasswordReportsAndKeepsTheStatus) {
  sim.users.insert(QStringLiteral("admin"), QStringLiteral("right"));
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("wrong");
  EXPECT_FALSE(WriteWholeFile(link, QStringLiteral("Auto.shm"), QByteArray(10, 'a')));
  EXPECT_EQ(link.LastStatus, 1234);
  // The refusal ends the whole transfer: the first segment is not sent again.
  EXPECT_EQ(sim.frames.size(), 1);
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка записи файла. Не верный пароль.")});
}

TEST_F(Udp, SilenceTimesOutOnTheConfiguredTime) {
  QElapsedTimer clock;
  clock.start();
  ControllerIdent got;
  EXPECT_FALSE(link.ReadIdentity(got));  // firmware 1.x does not answer
  const qint64 ms = clock.elapsed();
  // Two tries, each waiting the full 100 ms. The simulator has no identity here and stays silent.
  EXPECT_GE(ms, 2 * 100);
  EXPECT_LT(ms, 2000);  // far from even one try at the default 2 s
  EXPECT_EQ(sim.frames.size(), 2);
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Udp, ReplyFromAThirdAddressIsIgnored) {
  sim.identity = identityOf(21, 1, 3);
  sim.faults.thirdAddress = true;
  ControllerIdent got;
  EXPECT_FALSE(link.ReadIdentity(got));
  // Both tries were sent and answered, but from an address the link did not ask. Such a datagram
  // counts as silence, so the request times out twice.
  EXPECT_EQ(sim.frames.size(), 2);
  sim.faults = {};
  EXPECT_TRUE(link.ReadIdentity(got));
  EXPECT_EQ(got.Type, 21);
}

TEST_F(Udp, ALateReplyIsNeverTakenForTheNextOne) {
  sim.identity = identityOf(18, 2, 1);
  // The reply comes at 150 ms, after the exchange has given up. The limit of one use keeps the
  // delay away from later requests.
  sim.faults.delayMs = 150;
  sim.faults.times = 1;
  link.TxBuffer.fill(0);
  link.TxBuffer[0] = 1;
  link.TxBuffer[1] = 0xA2;
  EXPECT_FALSE(link.Transact(ControllerLink::AwaitReply));
  QTest::qWait(150);  // the late reply arrives between the requests
  // From here the late identity is the one frame that could satisfy the second exchange. Its
  // command and length would fit, so draining has to keep it out.
  sim.faults.silent = true;
  EXPECT_FALSE(link.Transact(ControllerLink::AwaitReply));

  // A stale reply already waiting in the socket is drained before the next request.
  sim.faults = {};
  // This has the same command and length as the right answer to the read below, so those two marks
  // cannot tell them apart. Reading 99 instead of the injected number proves that it was removed
  // first.
  sim.inject(ControllerSim::Frame(QByteArray::fromHex("a1000011223344")));
  uint32_t v = 0;
  sim.values.insert(5, 99);
  EXPECT_TRUE(link.ReadValue(5, v));
  EXPECT_EQ(v, 99u);
}

TEST_F(Udp, ALateReplyInsideTheNextWaitIsDropped) {
  QByteArray data(300, '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = char(i * 13);
  sim.files.insert(QStringLiteral("Auto.shm"), data);
  // The first find goes unanswered within its time-out; its reply comes
  // only inside the wait for the first segment, just before that segment.
  sim.faults.lateBy = 2;
  // One late reply is enough: the second find is answered in time and the transfer moves on to the
  // segments.
  sim.faults.times = 1;
  const auto back = ReadWholeFile(link, QStringLiteral("Auto.shm"));
  ASSERT_TRUE(back.has_value()) << rec.errors().join('|').toStdString();
  EXPECT_EQ(*back, data);
  // Two finds, then segments of 128, 128 and 44 bytes. A third find or a fourth segment would mean
  // that the late reply had cost another try.
  EXPECT_EQ(sim.frames.size(), 2 + 3);
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Udp, DamagedRepliesFail) {
  sim.values.insert(1, 7);
  uint32_t v = 0;
  // Pointers to members let one loop set either flag. The faults are reset on each pass so that
  // the two kinds of damage are not mixed.
  for (auto fault : {&ControllerSim::Faults::wrongSum, &ControllerSim::Faults::oneByte}) {
    sim.faults = {};
    sim.faults.*fault = true;
    sim.frames.clear();
    EXPECT_FALSE(link.ReadValue(1, v));
    // A damaged reply fails its exchange but not yet the request, so the value is asked for a
    // second time.
    EXPECT_EQ(sim.frames.size(), 2);
  }
  EXPECT_TRUE(rec.errors().isEmpty());  // read value never reports
  sim.faults = {};
  // The clock reply 01 9B 9B is split after two bytes. Over a serial line two close parts are
  // joined, but a datagram is judged by itself.
  sim.faults.splitAt = 2;  // two datagrams: the first is no whole frame
  EXPECT_FALSE(link.SetControllerTime());
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка контрольной суммы ответа.")});
}

TEST_F(Udp, ShortCountAndForcedStatuses) {
  sim.files.insert(QStringLiteral("Auto.shm"), QByteArray(300, 'q'));
  sim.faults.shortCount = true;
  EXPECT_FALSE(ReadWholeFile(link, QStringLiteral("Auto.shm")).has_value());
  // The wrong count cannot be accepted for the first 128 bytes, and the read of the file stops
  // there without asking for the second segment.
  EXPECT_EQ(sim.frames.size(), 1 + 3);  // the find, then three tries of the first segment
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка чтения файла. Код ошибки 0")});

  rec.reset();
  sim.faults = {};
  sim.faults.memoryRefused = true;
  EXPECT_FALSE(link.ReadMemory(0, 161, 4));
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка чтения. \r\nНет прав доступа.\r\nКод ошибки -0\r\n")});

  rec.reset();
  sim.faults = {};
  // The shift binds before the or: 38 << 5 is 0x4C0, and the whole value is 0x4D6 = 1238. Its low
  // five bits are the 22 that the message shows as -22.
  sim.faults.status = 0x400 | 38 << 5 | 22;
  EXPECT_FALSE(WriteWholeFile(link, QStringLiteral("Auto.shm"), QByteArray(5, 'w')));
  EXPECT_EQ(link.LastStatus, 0x400 | 38 << 5 | 22);
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral(
                              "Ошибка записи файла. \r\nОшибка открытия файла для записи.\r\nКод ошибки -22\r\nDISK_FULL")});
}

TEST_F(Udp, ReadsTheLastKeyFromMemory) {
  // The 161 zeros put the four bytes at offset 161 of area 0, the place and length the read asks
  // for.
  sim.memory.insert(0, QByteArray(161, '\0') + QByteArray::fromHex("15cd5b07"));
  QByteArray key;
  ASSERT_TRUE(link.ReadMemory(0, 161, 4, &key));
  EXPECT_EQ(key, QByteArray::fromHex("15cd5b07"));
}

TEST(UdpBroadcast, OnceAControllerAnsweredOnlyItCountsUntilForgotten) {
  UdpTransport t;
  QString why;
  // Local port 0 lets the system choose a free one, so the senders below ask the transport for the
  // actual number.
  ASSERT_TRUE(t.open({127, 0, 0, 1}, 0, BroadcastIP, 208, 2000, &why)) << why.toStdString();
  QUdpSocket first, second;
  // Senders are told apart by address, so each socket gets a loopback address of its own and can
  // play a separate controller.
  ASSERT_TRUE(first.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  ASSERT_TRUE(second.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
  QSignalSpy replies(&t, &LinkTransport::replyReceived);
  const auto from = [&](QUdpSocket& s, const char* text) {
    s.writeDatagram(QByteArray(text), QHostAddress::LocalHost, t.localPort());
  };

  t.beginRead();
  from(first, "one");
  ASSERT_TRUE(replies.wait(2000));
  // Takes the place of the link, which reports each reply it accepts. After it, the sender of
  // "one" is the controller that counts.
  t.replyTaken();
  t.beginRead();
  // Sent before the right one, so that without the check of the sender this datagram would be the
  // one to end the wait.
  from(second, "two");  // another controller that heard the broadcast
  from(first, "three");
  ASSERT_TRUE(replies.wait(2000));
  EXPECT_EQ(replies.takeLast().at(0).toByteArray(), QByteArray("three"));

  // Opened again within the same command: still only that controller.
  t.close();
  // The answerer survives close and open, so a link reopened in the middle of a command does not
  // switch to another controller.
  ASSERT_TRUE(t.open({127, 0, 0, 1}, 0, BroadcastIP, 208, 2000, &why));
  t.beginRead();
  from(second, "four");
  from(first, "five");
  ASSERT_TRUE(replies.wait(2000));
  EXPECT_EQ(replies.takeLast().at(0).toByteArray(), QByteArray("five"));

  // The next command asks anyone again.
  t.forgetAnswerer();
  // The second controller was ignored twice above. That its datagram is delivered now shows that
  // the tie to the first one is gone.
  t.beginRead();
  from(second, "six");
  ASSERT_TRUE(replies.wait(2000));
  EXPECT_EQ(replies.takeLast().at(0).toByteArray(), QByteArray("six"));
}

TEST(UdpOpen, RefusesWhatCannotWork) {
  RecordingBoxes rec;
  Boxes boxes(&rec, QStringLiteral("Velto"));
  ControllerLink link(boxes);
  // A fixed list in place of the real interfaces makes the result independent of the machine the
  // test runs on.
  link.SetAddressSource([] { return QList<IPv4>{{127, 0, 0, 1}}; });
  LinkSettings& s = link.Settings();
  s.LinkMode = 1;
  s.SelfIP = {127, 0, 0, 1};

  // Each step corrects the setting that the step before it was refused for, so that the next check
  // is the one that answers.
  s.DestIP = {};
  EXPECT_FALSE(link.OpenControllerLink());
  EXPECT_EQ(link.OpenError(), QStringLiteral("Не задан IP адрес RTU (0.0.0.0)."));

  s.DestIP = {127, 0, 0, 1};
  // With the same address and the same port on both sides, the link would be sending to itself.
  s.LocalPort = s.RemotePort = 40208;
  EXPECT_FALSE(link.OpenControllerLink());
  EXPECT_TRUE(link.OpenError().contains(QStringLiteral("совпадает с адресом ПЭВМ"))) << link.OpenError().toStdString();

  QUdpSocket holder;
  // holder keeps the port occupied until the test ends. The remote port is changed below so that
  // the two ends differ and opening gets as far as binding.
  ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
  s.LocalPort = holder.localPort();
  s.RemotePort = 40209;
  EXPECT_FALSE(link.OpenControllerLink());
  EXPECT_TRUE(link.OpenError().contains(QString::number(holder.localPort()))) << link.OpenError().toStdString();
  EXPECT_TRUE(link.OpenError().contains(QStringLiteral("занят")));

  // A mode for which no link can be opened still has to give a reason and leave the link closed.
  s.LinkMode = 2;
  EXPECT_FALSE(link.OpenControllerLink());
  EXPECT_FALSE(link.OpenError().isEmpty());
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(rec.errors().isEmpty());  // the caller words the message
}

TEST(UdpOpen, OwnAddressComesFromTheInterfaces) {
  Boxes boxes(nullptr, QStringLiteral("Velto"));
  ControllerLink link(boxes);
  link.SetAddressSource([] { return QList<IPv4>{{192, 168, 5, 2}, {10, 1, 1, 1}}; });
  // Three rounds cover the choice. An unset address takes the first of the list, an address found
  // in the list is kept even when it is not the first, and one that is not in the list is replaced
  // by the first.
  link.Settings().SelfIP = {};
  link.InitWinsock();
  EXPECT_EQ(link.Settings().SelfIP, (IPv4{192, 168, 5, 2}));
  // Ends one round before the next, so that each InitWinsock looks at the address again.
  link.DoneWinsock();
  link.Settings().SelfIP = {10, 1, 1, 1};
  link.InitWinsock();
  EXPECT_EQ(link.Settings().SelfIP, (IPv4{10, 1, 1, 1}));
  link.DoneWinsock();
  link.Settings().SelfIP = {172, 16, 0, 1};  // not this PC's
  link.InitWinsock();
  EXPECT_EQ(link.Settings().SelfIP, (IPv4{192, 168, 5, 2}));

  const auto list = link.ListLocalAddresses();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].Text, QStringLiteral("192.168.5.2"));
  // The octets 192, 168, 5 and 2 are C0, A8, 05 and 02 and fill the number from its low end.
  EXPECT_EQ(list[0].Value, 0x0205A8C0u);  // low byte is the first octet
}

TEST(UdpOpen, RealInterfacesIncludeLoopbackLast) {
  Boxes boxes(nullptr, QStringLiteral("Velto"));
  ControllerLink link(boxes);
  // No address source is set, so the list comes from the machine's own interfaces.
  const auto list = link.ListLocalAddresses();
  QStringList texts;
  for (const auto& a : list) texts << a.Text;
  ASSERT_TRUE(texts.contains(QStringLiteral("127.0.0.1"))) << texts.join(' ').toStdString();
  // Some systems give this address to the host name in their hosts file. It would appear if the
  // list came from a name lookup.
  EXPECT_FALSE(texts.contains(QStringLiteral("127.0.1.1")));
  // An unset own address takes the first entry, so with loopback at the end a PC with a network
  // address gets that one.
  EXPECT_TRUE(texts.last().startsWith(QStringLiteral("127.")));
}
