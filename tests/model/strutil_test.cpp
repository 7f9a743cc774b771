/*
 * Checks trimming, and checks word counting and word extraction against one shared table so that
 * the two cannot disagree about where words begin.
 */
#include "model/strutil.h"

#include <gtest/gtest.h>

TEST(StrUtil, TrimShortDropsControlAndBlankAtBothEndsOnly) {
  EXPECT_EQ(TrimShort(QStringLiteral("   ")), QString());
  EXPECT_EQ(TrimShort(QStringLiteral("\t a\tb \r\n")), QStringLiteral("a\tb"));
  EXPECT_EQ(TrimShort(QString()), QString());
}

struct WordCase {
  const char* name;
  const char* text;
  const char* delimiters;
  int count;
  std::vector<const char*> words;
};

// GoogleTest finds this by overload when it prints a parameter, so a failure shows the case name.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class Words : public ::testing::TestWithParam<WordCase> {};

// Words are numbered from 1. Each delimiter character splits by itself, and runs or outer
// delimiters make no empty words: ";;a;;b;" has 2. Number 0 and the one past the last give an
// empty string.
TEST_P(Words, CountAndExtractAgree) {
  const WordCase& c = GetParam();
  const QString s = QString::fromUtf8(c.text), d = QString::fromUtf8(c.delimiters);
  EXPECT_EQ(WordCount(s, d), c.count);
  for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(ExtractWord(int(i) + 1, s, d), QString::fromUtf8(c.words[i]));
  EXPECT_EQ(ExtractWord(c.count + 1, s, d), QString());
  EXPECT_EQ(ExtractWord(0, s, d), QString());
}

// The last argument turns the case name into the test name, so names must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(Table, Words,
                         ::testing::Values(WordCase{"Empty", "", ";", 0, {}}, WordCase{"OnlyDelimiters", ";;;", ";", 0, {}},
                                           WordCase{"RepeatedDelimiters", ";;a;;b;", ";", 2, {"a", "b"}},
                                           WordCase{"DottedName", "2_Порт.КП1.Пр3", ".", 3, {"2_Порт", "КП1", "Пр3"}},
                                           WordCase{"KeyValue", "key=value=x", "=", 3, {"key", "value", "x"}},
                                           WordCase{"TwoDelimiters", "a\tb", "\t ", 2, {"a", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });
