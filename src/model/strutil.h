#pragma once
// Small routines on short strings that the editors use to split lists and names.

#include <QString>
#include <cstddef>

// S without characters of code 32 or below at both ends.
QString TrimShort(const QString& s);
// Number of maximal runs of characters that are not in Delimiters.
int WordCount(const QString& s, const QString& delimiters);
// The N-th such run, counted from 1; empty for N = 0 or beyond the last word.
QString ExtractWord(int n, const QString& s, const QString& delimiters);

// Hashes a name for the program's own name tables (std::unordered_map and
// the like). Qt's seeded string hash runs AVX-512 code that leaves the upper
// vector state dirty, which slows every SSE loop after it (the image
// checksum about sixfold) until something clears it; the unseeded hash is
// plain code. The keys are the configuration's own names, so no seed is needed.
struct NameHash {
  size_t operator()(const QString& s) const noexcept;
};
