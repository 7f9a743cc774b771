// Decimal entry and display, and the ТИ multiplier calculator.
#include "model/ti_calc.h"

#include <gtest/gtest.h>

// The gain is the output span over the input span, and the offset makes the low input give the low
// output. For 4 to 20 onto 0 to 16.5 that is 16.5 / 16 = 1.03125 and 0 - 4 * 1.03125 = -4.125.
TEST(TiCalc, CalculatorTable) {
  struct Case {
    const char *min, *max, *low, *high;
    TiCalcResult::Status status;
    const char *gain, *offset;
    // Index of the refused text in the order min, max, low, high, or -1 if all four are numbers.
    int bad;
  };
  const Case cases[] = {
      // The offset comes from the multiplier as shown: -24.999975 exactly would be -25 only by rounding.
      {"819", "4095", "0", "100", TiCalcResult::Ok, "0.030525", "-25", -1},
      {"0", "4095", "0", "4095", TiCalcResult::Ok, "1", "0", -1},
      {"0", "1000", "-50", "50", TiCalcResult::Ok, "0.1", "-50", -1},
      {"4", "20", "0,0", "16,5", TiCalcResult::Ok, "1.03125", "-4.125", -1},  // commas are taken
      {"4095", "4095.0", "0", "100", TiCalcResult::SameRange, "", "", -1},    // equal as numbers
      {"0", "4095", "", "100", TiCalcResult::NotANumber, "", "", 2},
      {"0", "x", "0", "100", TiCalcResult::NotANumber, "", "", 1},
  };
  for (const Case& c : cases) {
    const TiCalcResult r = TiCalculate(QString::fromUtf8(c.min), QString::fromUtf8(c.max), QString::fromUtf8(c.low),
                                       QString::fromUtf8(c.high));
    EXPECT_EQ(r.status, c.status) << c.min << " " << c.max;
    EXPECT_EQ(r.gain, QString::fromUtf8(c.gain)) << c.min << " " << c.max;
    EXPECT_EQ(r.offset, QString::fromUtf8(c.offset)) << c.min << " " << c.max;
    EXPECT_EQ(r.badInput, c.bad);
  }
}

TEST(TiCalc, OneDecimalRule) {
  EXPECT_EQ(ParseDecimal(QStringLiteral("1.5")), 1.5);
  EXPECT_EQ(ParseDecimal(QStringLiteral(" -1,5 ")), -1.5);
  EXPECT_EQ(ParseDecimal(QStringLiteral("2e3")), 2000.0);
  // Refused are two separators, inner blanks and the words for infinity and not-a-number, though
  // blanks around a number are accepted above.
  for (const char* bad : {"", " ", "1,5,0", "1.5.0", "abc", "inf", "nan", "1 000"})
    EXPECT_FALSE(ParseDecimal(QString::fromUtf8(bad))) << bad;
  EXPECT_EQ(FormatGeneral(0.030525001, 6), QStringLiteral("0.030525"));
  EXPECT_EQ(FormatGeneral(-0.5, 6), QStringLiteral("-0.5"));
  // Six is the number of significant digits, not decimals. Seven digits before the point no longer
  // fit, so the exponent form appears.
  EXPECT_EQ(FormatGeneral(1234567.0, 6), QStringLiteral("1.23457e+06"));
  EXPECT_EQ(FormatGeneral(0, 6), QStringLiteral("0"));
}
