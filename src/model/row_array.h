#pragma once
// The per-row arrays of a signal list, sized by the rows in use rather than
// the list's capacity: a configuration holds thousands of lists of a few rows
// each, and every list keeps five such arrays.
//
// Indexing reads and writes like a plain array of up to `Capacity` rows:
// writing (any access through a non-const array) grows the array to hold the
// row, a row it does not hold reads as the fill value through a const array.
// Growth moves the rows, so a reference or pointer into the array is good
// only until the next access to a row it does not hold yet. Code that works
// on a run of rows at once gets it through block() or fill(), which make room
// for the run first.

#include <algorithm>
#include <cstddef>
#include <memory>

template <typename T, std::size_t Capacity>
class RowArray {
public:
  explicit RowArray(T fill) : fill_(fill) {}
  RowArray(const RowArray&) = delete;
  RowArray& operator=(const RowArray&) = delete;

  // Rows held (a row below this may still hold the fill value).
  std::size_t size() const { return size_; }

  T& operator[](std::size_t i) {
    if (i >= size_) grow(i + 1);
    return rows_[i];
  }
  const T& operator[](std::size_t i) const { return i < size_ ? rows_[i] : fill_; }

  // Holds at least n rows (at most Capacity).
  void reserve(std::size_t n) {
    if (n > size_) grow(n);
  }
  // The first n rows (at most Capacity) as one block of held rows.
  T* block(std::size_t n) {
    reserve(n);
    return rows_.get();
  }
  // Rows from..to-1 (at most Capacity) take the value.
  void fill(std::size_t from, std::size_t to, T value) {
    to = std::min(to, Capacity);
    if (from >= to) return;
    T* rows = block(to);
    std::fill(rows + from, rows + to, value);
  }
  // Gives memory back when far more rows are held than the n still in use;
  // rows from n on are dropped.
  void shrink(std::size_t n) {
    n = std::min(n, Capacity);
    if (size_ <= 2 * n + MinRows) return;
    resize(n);
  }

private:
  static constexpr std::size_t MinRows = 8;

  void grow(std::size_t n) {
    n = std::min(n, Capacity);
    if (n <= size_) return;
    // Doubling keeps appending row by row linear; the allocation is the size,
    // so a write behind the held rows is caught by the sanitizers.
    resize(std::min(std::max({n, 2 * size_, MinRows}), Capacity));
  }
  void resize(std::size_t n) {
    std::unique_ptr<T[]> rows(n ? new T[n] : nullptr);
    const std::size_t kept = std::min(n, size_);
    std::copy(rows_.get(), rows_.get() + kept, rows.get());
    std::fill(rows.get() + kept, rows.get() + n, fill_);
    rows_ = std::move(rows);
    size_ = n;
  }

  std::unique_ptr<T[]> rows_;
  std::size_t size_ = 0;
  T fill_;
};
