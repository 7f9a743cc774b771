/*
 * Table-driven checks of two pure calculations: which port types a controller model accepts at a
 * firmware version, and which serial timing is proposed for a line format. Parameter sets go
 * through one test body each, and the model table is checked by direct lookups.
 */
#include "shell/models.h"
#include "shell/rs232.h"

#include <gtest/gtest.h>

namespace {
// Turns the bit set into an ascending list, so expected values can be written as plain numbers and
// a mismatch prints readably.
std::vector<int> tags(const PortTypeSet& s) {
  std::vector<int> out;
  for (int i = 0; i < 256; ++i)
    if (s.test(size_t(i))) out.push_back(i);
  return out;
}
}  // namespace

struct AllowedCase {
  uint8_t type, major, minor;
  std::vector<int> expected;
};

// The framework finds this by argument type, so it has to stay in the namespace of the struct. It
// makes failures show the model and version.
void PrintTo(const AllowedCase& c, std::ostream* os) { *os << "type" << int(c.type) << "_v" << int(c.major) << "." << int(c.minor); }

class Allowed : public ::testing::TestWithParam<AllowedCase> {};

TEST_P(Allowed, PortTypesByModelAndFirmware) {
  const auto& c = GetParam();
  EXPECT_EQ(tags(models::AllowedPortTypes(c.type, c.major, c.minor)), c.expected);
}

// Sets do not simply grow with the version: for type 18, 129 is present in 1.0, missing in 2.0 and
// back in 2.3. An unknown type gets an empty set.
INSTANTIATE_TEST_SUITE_P(
    Table, Allowed,
    ::testing::Values(AllowedCase{18, 1, 0, {101, 102, 106, 112, 115, 117, 118, 119, 120, 123, 125, 129}},
                      AllowedCase{18, 2, 0, {101, 102, 106, 112, 115, 117, 118, 120, 123, 125, 131}},
                      AllowedCase{18, 2, 3, {101, 102, 106, 112, 115, 117, 118, 120, 123, 125, 129, 131}},
                      AllowedCase{18, 2, 4, {101, 102, 106, 112, 115, 117, 118, 120, 123, 125, 129, 131, 132, 133}},
                      AllowedCase{18, 2, 7,
                                  {101, 102, 106, 112, 115, 117, 118, 120, 123, 125, 129, 131, 132, 133, 135}},
                      AllowedCase{21, 1, 3, {102, 106, 112, 115, 118, 123, 125}},
                      AllowedCase{25, 2, 4, {101, 102, 106, 112, 115, 118, 120, 125, 131, 132, 133}},
                      AllowedCase{25, 2, 5, {101, 102, 106, 112, 115, 118, 120, 125, 131, 132, 133, 135}},
                      AllowedCase{30, 2, 5, {}}));

TEST(Models, TableAndLimits) {
  ASSERT_EQ(models::ModelTable().size(), 3u);
  // The top byte is the controller type: 0x12 is 18, and 0x15 in the next line is 21.
  EXPECT_EQ(models::ModelTable()[0].Packed(), 0x120205FFu);
  EXPECT_EQ(models::ModelTable()[1].Packed(), 0x150103FFu);
  EXPECT_EQ(models::ModelIdentity(25)->ModelName, QStringLiteral("ВЕЛТО-ПМ (3/8/0)"));
  EXPECT_EQ(models::ModelIdentity(19), nullptr);
  EXPECT_EQ(models::VersionLimit(21), 0x150103FFu);
  EXPECT_EQ(models::Hardware21().ControllerFile, QStringLiteral("VeltoPM.cfg"));
  EXPECT_EQ(models::Hardware21().DefaultBoards, (std::vector<int>{121, 200, 223}));
}

struct TimingCase {
  uint32_t baud;
  bool parity, twoStop;
  int start, gap;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
  *os << c.baud << (c.parity ? "_parity" : "") << (c.twoStop ? "_2stop" : "");
}

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, TwoCharacterStartAndThreeCharacterGap) {
  const auto& c = GetParam();
  const auto t = TRS232::ProposeTiming(c.baud, c.parity, c.twoStop);
  EXPECT_EQ(t.startTime, c.start);
  EXPECT_EQ(t.gapTime, c.gap);
}

// The values fit whole milliseconds, cut off, with minimums of 3 and 2. At 2400 baud with two stop
// bits a character has 11 bits: 22 bits take 9.17 ms, giving 9, and 33 bits take 13.75 ms, giving
// 13. At 115200 both times are below 1 ms, so the minimums apply.
INSTANTIATE_TEST_SUITE_P(Table, Timing,
                         ::testing::Values(TimingCase{9600, false, false, 3, 3}, TimingCase{1200, true, true, 20, 30},
                                           TimingCase{600, true, true, 40, 60}, TimingCase{115200, false, false, 3, 2},
                                           TimingCase{2400, false, true, 9, 13}));
