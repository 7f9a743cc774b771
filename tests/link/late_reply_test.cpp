// A try answered after its time-out: the retry's answer is taken, and the
// late one, which comes during or before the next request of the same kind,
// is never taken for that request's answer. Every request kind, over UDP and
// over a serial pty, against the simulated controller.
#include "link/controller_link.h"
#include "model/boxes.h"
#include "support/controller_sim.h"
#include "support/link_transfer.h"
#include "support/recording_boxes.h"
#include "support/sim_link.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The reply time-out of both transports; a late reply comes 60 ms after it.
// Every other reply takes 100 ms, so the next request is still waiting when
// the late one, or the retry's own, comes.
constexpr int TimeoutMs = 250;
constexpr int LateMs = TimeoutMs + 60;
constexpr int SlowMs = 100;

enum class Line { Udp, Serial };

ControllerIdent identityOf(uint8_t type) {
  ControllerIdent id;
  id.ModelName = QStringLiteral("ВЕЛТО-3307");
  id.Year = 2024;
  id.Type = type;
  id.Major = 2;
  id.Minor = 1;
  return id;
}

class LateLink {
public:
  explicit LateLink(Line line) {
    if (line == Line::Udp) {
      EXPECT_TRUE(ConnectLinkToSim(link, sim, TimeoutMs));
    } else {
      // A reply ends 5 ms after its last byte, well before the late one comes.
      EXPECT_TRUE(ConnectLinkToSimPty(link, sim, TimeoutMs));
    }
    EXPECT_TRUE(link.OpenControllerLink()) << link.OpenError().toStdString();
    sim.replyDelayMs = SlowMs;
  }
  // The next request's first try is answered LateMs after it came; its retry at once.
  void lateOnce() {
    sim.faults = {};
    sim.faults.delayMs = LateMs;
    sim.faults.times = 1;
  }

  RecordingBoxes rec;
  Boxes boxes{&rec, QStringLiteral("Velto")};
  ControllerLink link{boxes};
  ControllerSim sim;
};

QString failed() { return QStringLiteral("failed"); }

// Request A, whose first try is late, then request B of the same kind with
// another answer: each must get its own.
struct Kind {
  const char* name;
  std::function<void(LateLink&)> before;  // the controller's state for A
  std::function<QString(LateLink&)> a;
  QString wantA;
  std::function<void(LateLink&)> between;  // the controller's state for B
  std::function<QString(LateLink&)> b;
  QString wantB;
};

QString identify(LateLink& l) {
  ControllerIdent id;
  return l.link.ReadIdentity(id) ? QString::number(id.Type) : failed();
}

QString find(LateLink& l, const char* name) {
  l.link.LinkFileName = QString::fromLatin1(name);
  uint32_t size = 0;
  return l.link.FindControllerFile(1, &size) ? QString::number(size) : failed();
}

QString segment(LateLink& l, const char* name) {
  l.link.LinkFileName = QString::fromLatin1(name);
  l.link.SegmentOffset = 0;
  l.link.TransferSize = 128;
  l.link.SegmentSize = 128;
  QByteArray dest(128, '\0');
  return l.link.ReadFileSegment(std::span(reinterpret_cast<uint8_t*>(dest.data()), 128)) ? QString::fromLatin1(dest)
                                                                                         : failed();
}

QString write(LateLink& l) {
  const uint8_t one = 1;
  l.link.LinkFileName = QStringLiteral("Auto.shm");
  l.link.SegmentOffset = 0;
  l.link.TransferSize = 1;
  l.link.SegmentSize = 1;
  return l.link.WriteFileSegment(std::span(&one, 1), 0) ? QStringLiteral("written")
                                                        : QStringLiteral("status %1").arg(l.link.LastStatus);
}

QString memory(LateLink& l) {
  QByteArray data;
  return l.link.ReadMemory(0, 161, 4, &data) ? QString::fromLatin1(data.toHex()) : failed();
}

QString value(LateLink& l, uint16_t address) {
  uint32_t v = 0;
  return l.link.ReadValue(address, v) ? QString::number(v) : failed();
}

QString clock(LateLink& l) { return l.link.SetControllerTime() ? QStringLiteral("set") : failed(); }

const Kind kKinds[] = {
    {"identify", [](LateLink& l) { l.sim.identity = identityOf(18); }, identify, QStringLiteral("18"),
     [](LateLink& l) { l.sim.identity = identityOf(21); }, identify, QStringLiteral("21")},
    {"find",
     [](LateLink& l) {
       l.sim.files.insert(QStringLiteral("A.cfg"), QByteArray(100, 'a'));
       l.sim.files.insert(QStringLiteral("B.cfg"), QByteArray(200, 'b'));
     },
     [](LateLink& l) { return find(l, "A.cfg"); }, QStringLiteral("100"), [](LateLink&) {},
     [](LateLink& l) { return find(l, "B.cfg"); }, QStringLiteral("200")},
    {"read segment",
     [](LateLink& l) {
       l.sim.files.insert(QStringLiteral("A.cfg"), QByteArray(128, 'a'));
       l.sim.files.insert(QStringLiteral("B.cfg"), QByteArray(128, 'b'));
     },
     [](LateLink& l) { return segment(l, "A.cfg"); }, QString(128, QLatin1Char('a')), [](LateLink&) {},
     [](LateLink& l) { return segment(l, "B.cfg"); }, QString(128, QLatin1Char('b'))},
    // B's true answer is a refused password: the late acknowledgement of A must not pass for it.
    {"write segment", [](LateLink&) {}, write, QStringLiteral("written"),
     [](LateLink& l) { l.sim.users.insert(QStringLiteral("admin"), QStringLiteral("xyz")); }, write,
     QStringLiteral("status 1234")},
    {"read memory", [](LateLink& l) { l.sim.memory.insert(0, QByteArray(161, '\0') + QByteArray::fromHex("11111111")); },
     memory, QStringLiteral("11111111"),
     [](LateLink& l) { l.sim.memory.insert(0, QByteArray(161, '\0') + QByteArray::fromHex("22222222")); }, memory,
     QStringLiteral("22222222")},
    {"read value",
     [](LateLink& l) {
       l.sim.values.insert(1, 11);
       l.sim.values.insert(2, 22);
     },
     [](LateLink& l) { return value(l, 1); }, QStringLiteral("11"), [](LateLink&) {},
     [](LateLink& l) { return value(l, 2); }, QStringLiteral("22")},
    // One try only: A fails; B's controller says nothing, and A's late reply is no answer to B.
    {"set clock", [](LateLink&) {}, clock, failed(), [](LateLink& l) { l.sim.faults.silent = true; }, clock,
     failed()},
};

class LateReply : public ::testing::TestWithParam<std::tuple<Line, int>> {};

}  // namespace

TEST_P(LateReply, IsNeverTakenForTheNextRequestOfItsKind) {
  const auto [line, index] = GetParam();
  const Kind& kind = kKinds[index];
  LateLink l(line);
  kind.before(l);
  l.lateOnce();
  EXPECT_EQ(kind.a(l), kind.wantA) << kind.name;
  kind.between(l);
  EXPECT_EQ(kind.b(l), kind.wantB) << kind.name;
  EXPECT_TRUE(l.link.ReportLinkErrors);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LateReply,
                         ::testing::Combine(::testing::Values(Line::Udp, Line::Serial),
                                            ::testing::Range(0, int(std::size(kKinds)))),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param) == Line::Udp ? "Udp_" : "Serial_";
                           for (const char* c = kKinds[std::get<1>(info.param)].name; *c; ++c)
                             name += *c == ' ' ? '_' : *c;
                           return name;
                         });

// Whole files: the second segment's first try is late, every later segment
// still gets its own bytes, and the write stores exactly the file.
class LateSegment : public ::testing::TestWithParam<Line> {};

TEST_P(LateSegment, FilesMoveWhole) {
  LateLink l(GetParam());
  QByteArray data(600, '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = char(i / 128 + 'A');  // each segment its own letter
  l.sim.files.insert(QStringLiteral("Auto.shm"), data);
  l.sim.faults.delayMs = LateMs;
  l.sim.faults.times = 1;
  l.sim.faults.command = 0x95;
  l.sim.faults.skip = 1;
  const auto back = ReadWholeFile(l.link, QStringLiteral("Auto.shm"));
  ASSERT_TRUE(back.has_value()) << l.rec.errors().join('|').toStdString();
  EXPECT_EQ(*back, data);

  l.sim.faults = {};
  l.sim.faults.delayMs = LateMs;
  l.sim.faults.times = 1;
  l.sim.faults.command = 0x96;
  l.sim.faults.skip = 1;
  EXPECT_TRUE(WriteWholeFile(l.link, QStringLiteral("Copy.shm"), data)) << l.rec.errors().join('|').toStdString();
  EXPECT_EQ(l.sim.files.value(QStringLiteral("Copy.shm")), data);
  EXPECT_TRUE(l.rec.errors().isEmpty()) << l.rec.errors().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLines, LateSegment, ::testing::Values(Line::Udp, Line::Serial),
                         [](const auto& info) { return info.param == Line::Udp ? "Udp" : "Serial"; });
