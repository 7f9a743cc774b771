// Request frames to the byte and the evaluation of replies, tries and
// messages, on a scripted transport (no sockets, no waiting).
#include "link/controller_link.h"
#include "link/crc32.h"
#include "link/status_text.h"
#include "model/boxes.h"
#include "support/controller_sim.h"
#include "support/recording_boxes.h"
#include "link/scripted_transport.h"

#include <QElapsedTimer>
#include <cstring>
#include <memory>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives a ControllerLink over a transport that plays back queued replies, then checks the exact
// bytes sent, how often they were sent, and which messages reached the recording boxes. A test
// queues replies with t.answer or t.fail, calls a link method, and reads t.sent and rec.errors().
// A whole frame is a length byte N, N body bytes and a sum over the body, so its size is N + 2.
// Fixture state carries over between the steps of one test, so tests with several steps clear what
// they count. An empty queue acts as a failed read, which is how silence is scripted.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
QByteArray frame(const QByteArray& body) { return ControllerSim::Frame(body); }
// Numbers travel low byte first: 1234 (0x04D2) becomes D2 04. u32 builds on this, so 4321 becomes
// E1 10 00 00.
QByteArray u16(uint16_t v) { return QByteArray().append(char(v)).append(char(v >> 8)); }
QByteArray u32(uint32_t v) { return u16(uint16_t(v)) + u16(uint16_t(v >> 16)); }

// A read-segment reply: command, status, count, data.
QByteArray segmentReply(uint16_t status, const QByteArray& data, int count = -1) {
  // A negative count stands for the real data size. Passing one lets a test claim more data than
  // the frame holds, such as 128 over ten bytes, while the frame's own length and sum stay right.
  QByteArray b;
  b.append(char(0x95)).append(u16(status)).append(char(count < 0 ? data.size() : count)).append(data);
  return frame(b);
}

class Requests : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(link.OpenWith(&t)); }

  // The link works on a pointer to this transport, and boxes on a pointer to rec. Members are
  // destroyed in reverse order, so the declaration order keeps both targets alive until link is
  // gone.
  ScriptedTransport t;
  RecordingBoxes rec;
  Boxes boxes{&rec, QStringLiteral("Velto")};
  ControllerLink link{boxes};
};

}  // namespace

// The record starts right after the command byte, hence the + 1: 24 body bytes are one command and
// 23 of record. A failure is queued before the answer, so the test also covers the second try.
TEST_F(Requests, IdentifySendsOneA2AndReadsTheRecord) {
  ControllerIdent want;
  want.ModelName = QStringLiteral("ВЕЛТО-3307");
  want.Year = 2024;
  want.Letter = 'b';
  want.Minor = 5;
  want.Major = 2;
  want.Type = 18;
  QByteArray body(24, 0);
  body[0] = char(0xA2);
  want.ToBytes(reinterpret_cast<uint8_t*>(body.data()) + 1);
  t.fail();
  t.answer(frame(body));
  ControllerIdent got;
  EXPECT_TRUE(link.ReadIdentity(got));
  EXPECT_EQ(got, want);
  ASSERT_EQ(t.sent.size(), 2);  // the first try went unanswered
  EXPECT_EQ(t.sent[0], hex("01a2a2"));
  // One drain for each of the two sends: leftovers are thrown away before a retry as well.
  EXPECT_EQ(t.drains, 2);
  EXPECT_TRUE(rec.errors().isEmpty());
  EXPECT_TRUE(link.ReportLinkErrors);
}

TEST_F(Requests, IdentifyWithoutAnswerGivesZerosAndNoMessage) {
  ControllerIdent got;
  // Set to something other than zero so that the check below proves the failed read cleared the
  // record.
  got.Type = 18;
  EXPECT_FALSE(link.ReadIdentity(got));
  EXPECT_EQ(t.sent.size(), 2);
  EXPECT_EQ(got.Type, 0);
  EXPECT_EQ(got.Letter, 0);
  EXPECT_TRUE(got.ModelName.isEmpty());
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Requests, FindFileFrameAndSize) {
  link.LinkFileName = QStringLiteral("Vel3307.cfg");
  // The size sits at body offset 30 and fills the last four of the 34 bytes. The two status bytes
  // at offset 2 stay zero, which means the file was found.
  QByteArray body(34, 0);
  body[0] = char(0x94);
  body.replace(30, 4, u32(4321));
  t.answer(frame(body));
  uint32_t size = 0;
  EXPECT_TRUE(link.FindControllerFile(1, &size));
  EXPECT_EQ(size, 4321u);
  // Byte 48 holds the name length and the name follows it directly. 49 bytes plus 11 for the name
  // plus the sum make 61, and the length byte is 61 - 2 = 59.
  QByteArray want(49, 0);
  want[0] = char(59);
  want[1] = char(0x94);
  want[2] = 1;
  want[48] = 11;
  want += "Vel3307.cfg";
  // FrameSum gets no size: it relies on the length byte at the front, so that byte must be set and
  // the body complete before the call. The length byte itself is not part of the sum, as 01 A2 A2
  // shows.
  want += char(FrameSum(reinterpret_cast<const uint8_t*>(want.constData())));
  ASSERT_EQ(t.sent.size(), 1);
  EXPECT_EQ(t.sent[0], want);
  EXPECT_EQ(t.sent[0].size(), 61);
}

// A status is an answer, so it ends the search after one send even when it is an error; silence
// costs a second send. Neither silence nor status 18 gives a message, and status 5 gives one only
// while ReportLinkErrors is set.
TEST_F(Requests, FindFileStatuses) {
  struct Case {
    int status;  // -1: no reply
    bool report;
    int sends;
    const char* message;
  } cases[] = {
      {18, true, 1, nullptr},  // file not found: silent
      {5, true, 1, "Ошибка поиска файла. Ошибка доступа."},
      {5, false, 1, nullptr},
      {-1, true, 2, nullptr},
  };
  link.LinkFileName = QStringLiteral("VeltoPM.cfg");
  for (const Case& c : cases) {
    rec.reset();
    t.sent.clear();
    // The previous case leaves its second reply unused. Without this it would answer the case
    // meant to get no reply.
    t.replies.clear();
    if (c.status >= 0) {
      QByteArray body(34, 0);
      body[0] = char(0x94);
      // In this reply the status starts at body offset 2, one byte later than in a segment reply,
      // where it follows the command at once.
      body.replace(2, 2, u16(uint16_t(c.status)));
      t.answer(frame(body));
      t.answer(frame(body));
    }
    link.ReportLinkErrors = c.report;
    EXPECT_FALSE(link.FindControllerFile(1));
    EXPECT_EQ(t.sent.size(), c.sends) << c.status;
    EXPECT_EQ(rec.errors(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{}) << c.status;
    // The caller's setting has to survive the call, whatever the outcome was.
    EXPECT_EQ(link.ReportLinkErrors, c.report);
  }
}

TEST_F(Requests, ReadSegmentFrameWithAndWithoutLogin) {
  link.LinkFileName = QStringLiteral("Auto.shm");
  link.SegmentOffset = 0x180;
  link.TransferSize = 0x10203;
  link.SegmentSize = 128;
  uint8_t buf[128];
  // Nothing is queued, so the read uses up all of its three tries. Only the bytes of the request
  // matter here.
  link.ReadFileSegment(buf);
  // Length 0x1B is 27, for a frame of 29 bytes. Four zeros follow the eight letters of the name,
  // and the last u32 is the digest, zero while no login is set.
  QByteArray want = hex("1b95") + u32(0x180) + u32(0x10203) + char(128) + char(8) + "Auto.shm" + QByteArray(4, 0) +
                    u32(0);
  want += char(FrameSum(reinterpret_cast<const uint8_t*>(want.constData())));
  ASSERT_EQ(t.sent.size(), 3);
  EXPECT_EQ(t.sent[0], want);
  EXPECT_EQ(t.sent[0].size(), 29);

  t.sent.clear();
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("xyz");
  link.ReadFileSegment(buf);
  // The digest depends on name and password and takes the place of the zeros at 24 to 27; the rest
  // of the request stays the same.
  want.replace(24, 4, u32(0xF3592965));
  // The old sum at index 28 does not disturb the new one: with N = 27, FrameSum covers indexes 1
  // to 27.
  want[28] = char(FrameSum(reinterpret_cast<const uint8_t*>(want.constData())));
  ASSERT_FALSE(t.sent.isEmpty());
  EXPECT_EQ(t.sent[0], want);
  EXPECT_EQ(link.CredentialDigest, 0xF3592965u);
}

// The expected count is the smaller of SegmentSize and what is left of the file. At offset 0 of
// 300 that is 128, at offset 256 it is 44; a reply with another count is refused even when its
// frame is intact.
TEST_F(Requests, ReadSegmentAcceptsOnlyTheExpectedCount) {
  const QByteArray data128(128, 'x');
  const QByteArray data44(44, 'y');
  struct Case {
    const char* what;
    uint32_t offset, size;
    QByteArray reply;
    bool ok;
    int sends;
  } cases[] = {
      {"whole segment", 0, 300, segmentReply(0, data128), true, 1},
      {"last segment, the rest of the file", 256, 300, segmentReply(0, data44), true, 1},
      {"short count inside the file", 0, 300, segmentReply(0, data128.left(100)), false, 3},
      {"last segment longer than the rest", 256, 300, segmentReply(0, data128), false, 3},
      {"count beyond the data in the frame", 0, 300, segmentReply(0, data128.left(10), 128), false, 3},
      {"wrong command echoed", 0, 300, frame(QByteArray(1, char(0x96)) + u16(0) + char(128) + data128), false, 3},
  };
  for (const Case& c : cases) {
    rec.reset();
    t.sent.clear();
    t.replies.clear();
    // Three copies, so that a refused reply cannot turn into a success by any later try, whether
    // the link drops it within one wait or asks again.
    for (int i = 0; i < 3; ++i) t.answer(c.reply);
    link.SegmentOffset = c.offset;
    link.TransferSize = c.size;
    link.SegmentSize = 128;
    // Larger than a segment and filled with a marker, so a write past the accepted count, or any
    // write by a failed read, shows up.
    std::vector<uint8_t> dest(256, 0xEE);
    EXPECT_EQ(link.ReadFileSegment(std::span(dest)), c.ok) << c.what;
    EXPECT_EQ(t.sent.size(), c.sends) << c.what;
    if (c.ok) {
      // Cuts the data out of the reply: five bytes come before it (length, command, two of status,
      // count) and the sum after it, six in all.
      const QByteArray body = c.reply.mid(5, c.reply.size() - 6);
      EXPECT_EQ(QByteArray(reinterpret_cast<char*>(dest.data()), body.size()), body) << c.what;
      EXPECT_EQ(dest[size_t(body.size())], 0xEE) << c.what << ": nothing copied past the count";
      EXPECT_TRUE(rec.errors().isEmpty()) << c.what;
    } else {
      EXPECT_EQ(dest[0], 0xEE) << c.what << ": a failed read copies nothing";
      EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка чтения файла. Код ошибки 0")}) << c.what;
    }
  }
}

TEST_F(Requests, ReadSegmentStopsAtAStatusAndKeepsIt) {
  // A refusal carries count 0 and no data. It must still be accepted as the answer, although its
  // length is not that of a full segment, or the status would be lost and the read tried again.
  t.answer(segmentReply(1234, {}));
  link.SegmentSize = 128;
  link.TransferSize = 1000;
  uint8_t buf[128];
  EXPECT_FALSE(link.ReadFileSegment(buf));
  EXPECT_EQ(t.sent.size(), 1);
  EXPECT_EQ(link.LastStatus, 1234);
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка чтения файла. Не верный пароль.")});
}

TEST_F(Requests, ReadSegmentRefusesABufferTooSmallWithoutSending) {
  link.SegmentSize = 128;
  link.TransferSize = 1000;
  // Half of the 128 bytes asked for. The size is checked before anything is sent, so the
  // controller sees no request, yet the caller still gets one message.
  uint8_t buf[64];
  EXPECT_FALSE(link.ReadFileSegment(buf));
  EXPECT_TRUE(t.sent.isEmpty());
  EXPECT_EQ(rec.errors().size(), 1);
}

TEST_F(Requests, AnEmptySegmentTouchesNoBuffer) {
  // A span of nothing has no data pointer; the sanitizer build catches a
  // copy from or to it, even of no bytes.
  link.SegmentOffset = 256;
  link.TransferSize = 256;
  link.SegmentSize = 128;
  t.answer(segmentReply(0, {}));
  EXPECT_TRUE(link.ReadFileSegment(std::span<uint8_t>()));
  link.SegmentSize = 0;
  t.answer(frame(hex("960000")));
  EXPECT_TRUE(link.WriteFileSegment(std::span<const uint8_t>(), 0));
  EXPECT_EQ(t.sent.size(), 2);
  EXPECT_TRUE(rec.errors().isEmpty());
}

// Without a login the data is not padded and neither the digest nor the file's CRC is sent, so the
// 0xDEADBEEF passed in must not appear in the frame.
TEST_F(Requests, WriteSegmentWithoutLoginIs37BytesForTen) {
  link.LinkFileName = QStringLiteral("Password.ini");
  link.SegmentOffset = 640;
  link.TransferSize = 650;
  link.SegmentSize = 10;
  const QByteArray data("0123456789");
  t.answer(frame(hex("960000")));
  EXPECT_TRUE(link.WriteFileSegment(std::span(reinterpret_cast<const uint8_t*>(data.constData()), 10), 0xDEADBEEF));
  // The sizes add up as 2 + 1 + 12 + 4 + 4 + 1 + 10 + 2, plus the sum: 37, with 0x23 = 35 as the
  // length byte.
  QByteArray want = hex("2396") + char(12) + "Password.ini" + u32(640) + u32(650) + char(10) + data + QByteArray(2, 0);
  want += char(FrameSum(reinterpret_cast<const uint8_t*>(want.constData())));
  ASSERT_EQ(t.sent.size(), 1);
  EXPECT_EQ(t.sent[0], want);
  EXPECT_EQ(t.sent[0].size(), 37);
  EXPECT_EQ(uint8_t(t.sent[0][0]), 35);
}

// With a login the layout is fixed. The name here has 11 letters but takes 12 bytes, so the data
// starts at 2 + 1 + 12 + 4 + 4 + 1 = 24; after its 128 bytes come the digest at 152, the CRC at
// 156, two zeros and the sum at 162.
TEST_F(Requests, WriteSegmentWithLoginIs163Bytes) {
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("xyz");
  link.LinkFileName = QStringLiteral("Vel3307.cfg");
  link.SegmentOffset = 0;
  link.TransferSize = 104;
  link.SegmentSize = 104;
  const QByteArray data(104, 'd');
  t.answer(frame(hex("960000")));
  EXPECT_TRUE(link.WriteFileSegment(std::span(reinterpret_cast<const uint8_t*>(data.constData()), 104), 0x11223344));
  ASSERT_EQ(t.sent.size(), 1);
  const QByteArray& f = t.sent[0];
  ASSERT_EQ(f.size(), 163);
  EXPECT_EQ(uint8_t(f[0]), 161);
  EXPECT_EQ(f.mid(24, 104), data);
  EXPECT_EQ(f.mid(128, 24), QByteArray(24, 0));  // the 128-byte field is padded
  EXPECT_EQ(f.mid(152, 4), u32(0xF3592965));
  EXPECT_EQ(f.mid(156, 4), u32(0x11223344));
  EXPECT_EQ(f.mid(160, 2), QByteArray(2, 0));
  EXPECT_EQ(uint8_t(f[162]), FrameSum(reinterpret_cast<const uint8_t*>(f.constData())));
}

TEST_F(Requests, WriteSegmentTriesAndStops) {
  link.SegmentSize = 1;
  link.TransferSize = 1;
  // Lives in the test because the span passed to each write points at it. The first reply, 96 D2
  // 04, carries status 0x04D2 = 1234.
  const uint8_t one = 7;
  // A rejected password stops at once.
  t.answer(frame(hex("96d204")));
  EXPECT_FALSE(link.WriteFileSegment(std::span(&one, 1), 0));
  EXPECT_EQ(t.sent.size(), 1);
  EXPECT_EQ(link.LastStatus, 1234);
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка записи файла. Не верный пароль.")});
  // Silence twice, then the answer: three tries in all.
  rec.reset();
  // The next check counts from zero, so the send of the refused write must go first.
  t.sent.clear();
  t.fail();
  t.fail();
  t.answer(frame(hex("960000")));
  EXPECT_TRUE(link.WriteFileSegment(std::span(&one, 1), 0));
  EXPECT_EQ(t.sent.size(), 3);
  // A success replaces the 1234 left by the refused write, so LastStatus tells of the latest
  // answer and not of an earlier error.
  EXPECT_EQ(link.LastStatus, 0);
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Requests, ReadMemoryFrameAndData) {
  link.LoginName = QStringLiteral("a");
  link.LinkPassword = QStringLiteral("@_");  // what an empty password becomes: two characters
  // The reply repeats the request's command, address and count before the data: A1 is 161 and the
  // closing 04 is the number of bytes wanted.
  const QByteArray echo = hex("80a100000004");
  t.answer(frame(echo + hex("78563412")));
  QByteArray data;
  EXPECT_TRUE(link.ReadMemory(0, 161, 4, &data));
  EXPECT_EQ(data, hex("78563412"));
  // Length 0x0A is the six bytes of the echo plus four of digest. The controller's echo leaves the
  // digest out.
  QByteArray want = hex("0a") + echo + u32(0x7A3FC526);
  want += char(FrameSum(reinterpret_cast<const uint8_t*>(want.constData())));
  ASSERT_EQ(t.sent.size(), 1);
  EXPECT_EQ(t.sent[0], want);
}

TEST_F(Requests, ReadMemoryRefusedStopsAtOnce) {
  // A refusal is the echo followed by A0 04, two bytes where four of data were asked for. The
  // length tells it from data, so a key that happens to begin with A0 04 can still be read.
  t.answer(frame(hex("80a100000004a004")));
  EXPECT_FALSE(link.ReadMemory(0, 161, 4));
  EXPECT_EQ(t.sent.size(), 1);
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка чтения. \r\nНет прав доступа.\r\nКод ошибки -0\r\n")});
}

TEST_F(Requests, ReadMemoryNeedsTheEcho) {
  // The frames are intact and of the right length; A2 in place of A1 is the one difference, so
  // only the comparison with the echo can reject them.
  for (int i = 0; i < 3; ++i) t.answer(frame(hex("80a200000004") + hex("01020304")));  // another address
  EXPECT_FALSE(link.ReadMemory(0, 161, 4));
  EXPECT_EQ(t.sent.size(), 3);
  // Each reply answers another request: none is taken, so there is no status word.
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка чтения. Код ошибки 0")});
}

TEST_F(Requests, OnlyAReplyWithTheRequestsCommandAndLengthCounts) {
  // A reply with another command, or of a length the request does not
  // imply, answers an earlier request: it is dropped and the same wait goes
  // on for the right one.
  ControllerIdent id;
  id.ModelName = QStringLiteral("ВЕЛТО-3307");
  id.Type = 25;
  QByteArray identityBody(24, 0);
  identityBody[0] = char(0xA2);
  id.ToBytes(reinterpret_cast<uint8_t*>(identityBody.data()) + 1);
  QByteArray foundBody(34, 0);
  foundBody[0] = char(0x94);
  foundBody.replace(30, 4, u32(300));
  const QByteArray identity = frame(identityBody);
  const QByteArray found = frame(foundBody);
  const QByteArray segment = segmentReply(0, QByteArray(128, 's'));
  const QByteArray written = frame(hex("960000"));
  const QByteArray clockSet = frame(hex("9b"));
  const QByteArray value = frame(hex("a10500") + u32(0x11223344));
  const QByteArray wrongPassword = frame(hex("95d20400"));  // a read refused, as bytes 2-3 of any reply
  const QByteArray echo = hex("80a100000004");

  const auto identify = [&] {
    ControllerIdent got;
    return link.ReadIdentity(got) ? QString::number(got.Type) : QStringLiteral("failed");
  };
  const auto find = [&] {
    uint32_t size = 0;
    return link.FindControllerFile(1, &size) ? QString::number(size) : QStringLiteral("failed");
  };
  const auto readSegment = [&] {
    link.SegmentOffset = 0;
    link.TransferSize = 300;
    link.SegmentSize = 128;
    QByteArray dest(128, '\0');
    return link.ReadFileSegment(std::span(reinterpret_cast<uint8_t*>(dest.data()), 128)) ? QString::fromLatin1(dest)
                                                                                          : QStringLiteral("failed");
  };
  const auto writeSegment = [&] {
    link.SegmentOffset = 0;
    link.TransferSize = 1;
    link.SegmentSize = 1;
    const uint8_t one = 1;
    return link.WriteFileSegment(std::span(&one, 1), 0) ? QStringLiteral("written") : QStringLiteral("failed");
  };
  const auto readValue = [&] {
    uint32_t v = 0;
    return link.ReadValue(5, v) ? QString::number(v, 16) : QStringLiteral("failed");
  };
  const auto setClock = [&] { return link.SetControllerTime() ? QStringLiteral("set") : QStringLiteral("failed"); };
  const auto readMemory = [&] {
    QByteArray data;
    return link.ReadMemory(0, 161, 4, &data) ? QString::fromLatin1(data.toHex()) : QStringLiteral("failed");
  };

  struct Case {
    const char* what;
    QList<QByteArray> replies;  // all within the first wait
    std::function<QString()> run;
    QString result;
    int sends;
  } cases[] = {
      {"identity after a clock reply", {clockSet, identity}, identify, QStringLiteral("25"), 1},
      {"identity after an A2 frame too short for the record", {frame(hex("a2")), identity}, identify,
       QStringLiteral("25"), 1},
      {"find after a segment", {segment, found}, find, QStringLiteral("300"), 1},
      {"segment after a find", {found, segment}, readSegment, QString(128, QLatin1Char('s')), 1},
      {"segment after one of another count", {segmentReply(0, QByteArray(100, 'x')), segment}, readSegment,
       QString(128, QLatin1Char('s')), 1},
      {"write after another command's refusal", {wrongPassword, written}, writeSegment, QStringLiteral("written"), 1},
      {"value after a segment", {segment, value}, readValue, QStringLiteral("11223344"), 1},
      {"value after an A1 frame too short for the value", {frame(hex("a10500")), value}, readValue,
       QStringLiteral("11223344"), 1},
      {"clock after another command's refusal", {wrongPassword, clockSet}, setClock, QStringLiteral("set"), 1},
      {"clock with only another command's reply", {wrongPassword}, setClock, QStringLiteral("failed"), 1},
      {"memory after the echo alone", {frame(echo), frame(echo + hex("15cd5b07"))}, readMemory,
       QStringLiteral("15cd5b07"), 1},
      {"memory: a key that starts A0 04", {frame(echo + hex("a0041122"))}, readMemory, QStringLiteral("a0041122"), 1},
      {"memory: the echo alone is no key", {frame(echo)}, readMemory, QStringLiteral("failed"), 3},
  };
  for (const Case& c : cases) {
    // Each case on a fresh opening: a reply nothing owed leaves its command
    // unsure for the rest of one.
    link.CloseControllerLink();
    t.open = true;
    ASSERT_TRUE(link.OpenWith(&t));
    rec.reset();
    t.sent.clear();
    t.replies.clear();
    t.taken = 0;
    for (const QByteArray& r : c.replies) t.answer(r);
    EXPECT_EQ(c.run(), c.result) << c.what;
    EXPECT_EQ(t.sent.size(), c.sends) << c.what;
    const bool ok = c.result != QLatin1String("failed");
    EXPECT_EQ(t.taken, ok ? 1 : 0) << c.what;
    if (ok) {
      EXPECT_TRUE(rec.errors().isEmpty()) << c.what;
    }
    EXPECT_TRUE(link.ReportLinkErrors) << c.what;
  }
}

TEST_F(Requests, AReplyTooShortForTheEchoIsNotReadBeyondItsEnd) {
  // The short frame lies in a block of exactly its size, so a read past its
  // end is caught by the address sanitizer.
  const QByteArray shortFrame = frame(hex("80"));
  const auto block = std::make_unique<char[]>(size_t(shortFrame.size()));
  std::memcpy(block.get(), shortFrame.constData(), size_t(shortFrame.size()));
  // fromRawData does not copy: the reply the link sees lies in the block itself, which therefore
  // has to outlive the read. The three-byte frame is dropped and the second entry answers within
  // the same wait.
  t.answer(QByteArray::fromRawData(block.get(), shortFrame.size()));
  t.answer(frame(hex("80a100000004") + hex("15cd5b07")));
  QByteArray data;
  ASSERT_TRUE(link.ReadMemory(0, 161, 4, &data));
  EXPECT_EQ(data.toHex(), QByteArray("15cd5b07"));
  EXPECT_EQ(t.sent.size(), 1);
}

TEST_F(Requests, ReadValue) {
  t.answer(frame(hex("a13412") + u32(0xCAFEBABE)));
  uint32_t v = 1;
  EXPECT_TRUE(link.ReadValue(0x1234, v));
  EXPECT_EQ(v, 0xCAFEBABEu);
  // 0xA1 + 0x34 + 0x12 is 0xE7, or 231. Taking off 0x100 gives -25, the same byte as a value that
  // fits a signed char.
  EXPECT_EQ(t.sent[0], hex("03a13412") + char(0xA1 + 0x34 + 0x12 - 0x100));
  t.sent.clear();
  // The queue is empty now. A failed read clears the caller's value, so the result of the earlier
  // read cannot be mistaken for a new one.
  EXPECT_FALSE(link.ReadValue(0x1234, v));
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(t.sent.size(), 2);
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Requests, SetClockSendsTheInjectedTime) {
  link.SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)); });
  t.answer(frame(hex("9b")));
  EXPECT_TRUE(link.SetControllerTime());
  // Seconds and milliseconds travel as one number, 9 * 1000 + 250 = 9250. Then come minute 7, hour
  // 14, day 5, month 3 and the last two digits of the year, 24 = 0x18.
  QByteArray want = hex("089b") + u16(9250) + hex("070e050318");
  want += char(FrameSum(reinterpret_cast<const uint8_t*>(want.constData())));
  ASSERT_EQ(t.sent.size(), 1);
  EXPECT_EQ(t.sent[0], want);
  // One exchange, and its own message when the reply is damaged.
  t.sent.clear();
  // The length fits but the sum should be 9B. The command is not sent again, unlike a value read,
  // which has a second try.
  t.answer(hex("019b00"));
  EXPECT_FALSE(link.SetControllerTime());
  EXPECT_EQ(t.sent.size(), 1);
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка контрольной суммы ответа.")});
}

TEST_F(Requests, RestartAndProgramModeAreSendOnly) {
  EXPECT_TRUE(link.RebootController());
  EXPECT_TRUE(link.EnterProgramMode());
  EXPECT_EQ(t.sent, (QList<QByteArray>{hex("018888"), hex("018686")}));
  // No wait is started after the send, so true means that the transport accepted the bytes, not
  // that the controller acted on them.
  EXPECT_EQ(t.reads, 0);
  t.open = false;
  EXPECT_FALSE(link.RebootController());
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка при передаче запроса.")});
}

TEST_F(Requests, DamagedRepliesFailTheExchange) {
  // A damaged frame ends the exchange with a message, while an intact one for another request is
  // dropped without a word. The 400 zeros begin with a valid seven-byte frame, 05 and six zeros,
  // so the total length has to be compared too, not just the sum.
  struct Case {
    const char* what;
    QByteArray reply;
  } cases[] = {
      {"wrong sum", hex("019b9c")},
      {"one byte", hex("07")},
      {"sum byte missing", hex("019b")},
      {"two frames", hex("019b9b019b9b")},
      {"N = 255", QByteArray(1, char(0xFF)) + QByteArray(256, char(1))},
      {"N = 255, cut to the buffer", QByteArray(1, char(0xFF)) + QByteArray(255, char(1))},
      {"longer than the buffer", QByteArray(1, char(5)) + QByteArray(400, char(0))},
  };
  // The order matters: the checks after the loop look at what the last case left in the receive
  // buffer, so the oversized reply must stay at the end.
  for (const Case& c : cases) {
    rec.reset();
    t.answer(c.reply);
    // Transact sends what stands in TxBuffer, the length first and the command second, so a test
    // can run one bare exchange without the tries of the request methods.
    link.TxBuffer.fill(0);
    link.TxBuffer[0] = 1;
    link.TxBuffer[1] = 0x9B;
    EXPECT_FALSE(link.Transact(ControllerLink::AwaitReply)) << c.what;
    EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка контрольной суммы ответа.")}) << c.what;
    EXPECT_LE(link.RxLength, 256) << c.what;
  }
  // The first 256 bytes of an oversized reply are kept.
  EXPECT_EQ(link.RxLength, 256);
  EXPECT_EQ(link.RxBuffer[0], 5);
}

TEST_F(Requests, ANoReplyFailsWithoutAMessage) {
  link.TxBuffer[0] = 1;
  link.TxBuffer[1] = 0xA2;
  t.fail();
  EXPECT_FALSE(link.Transact(ControllerLink::AwaitReply));
  t.answer(QByteArray());  // an empty datagram is no reply either
  EXPECT_FALSE(link.Transact(ControllerLink::AwaitReply));
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(Requests, DigestIsCachedUntilReset) {
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("xyz");
  EXPECT_EQ(link.Digest(), 0xF3592965u);
  link.LinkPassword = QStringLiteral("other");
  // Still the digest of the old password: changing the name or password does not by itself renew
  // it. Zero in CredentialDigest means that it has yet to be computed.
  EXPECT_EQ(link.Digest(), 0xF3592965u);
  link.CredentialDigest = 0;  // what an accepted login does
  // The digest is the CRC of name and password joined by an equals sign.
  EXPECT_EQ(link.Digest(), CrcOfString(QStringLiteral("admin=other")));
  link.LoginName.clear();
  // An empty name gives 0 although a digest is cached, so the name is looked at before the cache.
  EXPECT_EQ(link.Digest(), 0u);
}

TEST_F(Requests, ASecondRequestWhileOneWaitsIsRefused) {
  // The 30 ms delay keeps the first request waiting in its event loop, where the 5 ms timer can
  // fire and start the nested requests.
  t.answer(frame(hex("a1000078563412")), 30);
  // Both start as true, so the checks below also fail if the timer did not run.
  bool nestedValue = true, nestedMemory = true;
  QTimer::singleShot(5, [&] {
    ASSERT_TRUE(link.Busy());
    uint32_t v = 0;
    nestedValue = link.ReadValue(0, v);
    nestedMemory = link.ReadMemory(0, 161, 4);
  });
  uint32_t v = 0;
  EXPECT_TRUE(link.ReadValue(0, v));
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_FALSE(nestedValue);
  EXPECT_FALSE(nestedMemory);
  EXPECT_EQ(t.sent.size(), 1);  // nothing else went out, the first request kept its reply
  // Two requests were refused but one message appears: value reads do not report, so it comes from
  // the memory read.
  EXPECT_EQ(rec.errors(), QStringList{ControllerLink::BusyText()});
  EXPECT_FALSE(link.Busy());
}

TEST_F(Requests, ClosingDuringAWaitEndsItAtOnce) {
  t.answer(frame(hex("a1000078563412")), 5000);
  // Closing makes the transport report a failed read, and that ends the wait. The delayed reply
  // can no longer be delivered, as the transport is not reading by then.
  QTimer::singleShot(5, [&] { link.CloseControllerLink(); });
  QElapsedTimer clock;
  clock.start();
  uint32_t v = 0;
  EXPECT_FALSE(link.ReadValue(0, v));
  EXPECT_LT(clock.elapsed(), 4000);  // long before the reply due at 5 s
  EXPECT_EQ(t.sent.size(), 1);  // the second try found the link closed
  EXPECT_FALSE(link.IsOpen());
}
