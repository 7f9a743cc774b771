// The live-value poll against a fake link: the read sequence, retries,
// skipped rows, and the start and stop rules.
#include "model/live_poll.h"

#include "list_items.h"
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "support/recording_boxes.h"

#include <QHash>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Plays the controller link. A test sets the public flags before it calls the poll; the counters
// and the list of reads then show which calls the poll made and in what order.
class FakeLink : public ILiveLink {
public:
  bool busy = false;
  bool opens = true;
  bool reports = true;
  QString cause;
  std::deque<bool> answers;  // per read; empty: success
  QHash<uint16_t, uint32_t> values;
  std::vector<uint16_t> reads;
  int flushes = 0, openCount = 0, closeCount = 0;
  bool polling = false;
  std::function<void()> duringRead;

  bool Busy() const override { return busy; }
  void FlushArp() override { ++flushes; }
  bool Open(QString& why) override {
    ++openCount;
    why = cause;
    return opens;
  }
  void Close() override { ++closeCount; }
  bool ReadValue(uint16_t address, uint32_t& value) override {
    reads.push_back(address);
    if (duringRead) duringRead();
    // Answers are used up one per read, and once the queue is empty further reads succeed. A
    // failed read hands back 0 instead of the prepared value, and an address nobody prepared also
    // reads as 0, the default of QHash::value.
    const bool ok = answers.empty() ? true : answers.front();
    if (!answers.empty()) answers.pop_front();
    value = ok ? values.value(address) : 0;
    return ok;
  }
  bool ReportErrors() const override { return reports; }
  void SetPolling(bool on) override { polling = on; }
};

class Poll : public ::testing::Test {
protected:
  // Members are built from top to bottom, so the order matters: the context takes the driver, the
  // tree and the lists take the context, and the poll takes the context's boxes.
  RecordingBoxes driver;
  ModelContext ctx{&driver};
  TreeTop top{ctx};
  ListBoard* board = top.board();
  TParams* ts = board->own.add(ctx, board->Node, pkTS, 2, QStringLiteral("1_Плата"));
  TParams* ti = board->own.add(ctx, board->Node, pkTI, 3, QStringLiteral("1_Плата"));
  FakeLink link;
  LivePoll poll{ctx.boxes};

  void SetUp() override {
    ctx.Storage->Rebuild();
    // Each ТИ row gets the storage position equal to its row number, so row i is expected at
    // address 0x4000 + i, which is what addresses() builds.
    for (int i = 0; i < 3; ++i) ti->StorageIndex[size_t(i)] = int16_t(i);
  }
  std::vector<uint16_t> addresses(std::initializer_list<int> positions) const {
    std::vector<uint16_t> out;
    for (int p : positions) out.push_back(uint16_t(0x4000 + p));
    return out;
  }
};

}  // namespace

TEST_F(Poll, ReadsEveryRowInOrderThenStartsAgain) {
  ASSERT_TRUE(poll.Start(link));
  EXPECT_EQ(link.flushes, 1);
  EXPECT_EQ(link.openCount, 1);
  EXPECT_TRUE(link.polling);
  EXPECT_EQ(poll.caption(), LivePoll::Caption::Bold);
  // The link carries raw 32-bit words, so the float goes in as its bit pattern and must come back
  // as 2.5 through FloatValue.
  link.values[0x4001] = std::bit_cast<uint32_t>(2.5f);

  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Read);
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Read);
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Cycle);  // repaint, back to row 0
  EXPECT_EQ(poll.LiveRow(), 0);
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Read);
  EXPECT_EQ(link.reads, addresses({0, 1, 2, 0}));
  EXPECT_EQ(ti->Items[1]->FloatValue(), 2.5f);
  EXPECT_EQ(poll.caption(), LivePoll::Caption::Green);
  EXPECT_TRUE(driver.errors().isEmpty());
}

TEST_F(Poll, AFailedRowIsReadAgain) {
  ASSERT_TRUE(poll.Start(link));
  // Any value other than 0 will do: it lets the check below tell a row overwritten with 0 from a
  // row left alone.
  ti->Items[1]->Value = 77;
  // One answer per tick: row 0 succeeds, row 1 fails twice and then succeeds. The poll stays on
  // row 1 until it answers, hence the reads 0, 1, 1, 1.
  link.answers = {true, false, false, true};
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Read);
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Failed);
  EXPECT_EQ(poll.caption(), LivePoll::Caption::Red);
  EXPECT_EQ(ti->Items[1]->Value, 0u);  // a failed read gives 0
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Failed);
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Read);
  EXPECT_EQ(poll.caption(), LivePoll::Caption::Green);
  EXPECT_EQ(link.reads, addresses({0, 1, 1, 1}));
  EXPECT_TRUE(driver.errors().isEmpty());  // failed reads show nothing
}

TEST_F(Poll, RowsWithoutAStoragePositionAreSkipped) {
  ASSERT_TRUE(poll.Start(link));
  ti->StorageIndex[1] = -1;  // not in the storage
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Read);
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Cycle);
  EXPECT_EQ(link.reads, addresses({0, 2}));

  // Only row 1 readable, from wherever the poll stands.
  ti->StorageIndex[0] = ti->StorageIndex[2] = -1;
  ti->StorageIndex[1] = 1;
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Cycle);
  EXPECT_EQ(link.reads.back(), 0x4001);

  // No readable row, and an empty list: nothing is read at all.
  ti->StorageIndex[1] = -1;
  const size_t before = link.reads.size();
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Nothing);
  std::unique_ptr<TParams> empty(TParams::Create(pkTI, ctx, nullptr));
  EXPECT_EQ(poll.Tick(link, *empty), LivePoll::Outcome::Nothing);
  EXPECT_EQ(link.reads.size(), before);
}

TEST_F(Poll, AnAnswerForARowThatChangedMeanwhileIsDropped) {
  ASSERT_TRUE(poll.Start(link));
  // Next hands out the request and Done takes its reply; calling them apart lets the test change
  // the list in between.
  const std::optional<LivePoll::Request> r = poll.Next(*ti);
  ASSERT_TRUE(r);
  // The list lost its rows while the reply was awaited.
  EXPECT_EQ(poll.Done(nullptr, *r, true, 5), LivePoll::Outcome::Nothing);
  // The request was made for storage position 0. Row 0 now stands at position 2, so the 5 belongs
  // to another signal and must not be stored.
  ti->StorageIndex[0] = 2;
  EXPECT_EQ(poll.Done(ti, *r, true, 5), LivePoll::Outcome::Nothing);
  EXPECT_EQ(ti->Items[0]->Value, 0u);
}

TEST_F(Poll, AFailedOpenIsReportedOnceAndStopsThePoll) {
  link.opens = false;
  link.cause = QStringLiteral("Порт занят");
  EXPECT_FALSE(poll.Start(link));
  EXPECT_FALSE(poll.Running());
  EXPECT_FALSE(link.polling);
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Ошибка при инициализации порта\r\nПорт занят")});
  EXPECT_EQ(poll.Tick(link, *ti), LivePoll::Outcome::Nothing);  // a stopped poll reads nothing
  EXPECT_TRUE(link.reads.empty());

  // With the link's reports off, nothing is shown.
  driver.reset();
  link.reports = false;
  EXPECT_FALSE(poll.Start(link));
  EXPECT_TRUE(driver.errors().isEmpty());
}

TEST_F(Poll, DoesNotStartWhileAnotherCommandTalksToTheController) {
  link.busy = true;
  // The busy check comes before the ARP flush and the open, so neither touches the link while the
  // other command runs; the user still gets one message.
  EXPECT_FALSE(poll.Start(link));
  EXPECT_EQ(link.openCount, 0);
  EXPECT_EQ(link.flushes, 0);
  EXPECT_EQ(driver.errors().size(), 1);
}

TEST_F(Poll, StopClosesTheLinkOnce) {
  ASSERT_TRUE(poll.Start(link));
  poll.Stop(link);
  EXPECT_EQ(link.closeCount, 1);
  EXPECT_FALSE(link.polling);
  EXPECT_EQ(poll.caption(), LivePoll::Caption::Normal);
  // A second Stop finds the poll already stopped and must not close the link again.
  poll.Stop(link);
  EXPECT_EQ(link.closeCount, 1);
}
