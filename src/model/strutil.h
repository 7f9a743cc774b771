#pragma once
// Small routines on short strings that the editors use to split lists and names.

#include <QString>

// S without characters of code 32 or below at both ends.
QString TrimShort(const QString& s);
// Number of maximal runs of characters that are not in Delimiters.
int WordCount(const QString& s, const QString& delimiters);
// The N-th such run, counted from 1; empty for N = 0 or beyond the last word.
QString ExtractWord(int n, const QString& s, const QString& delimiters);
