#pragma once
// The one buffer that holds the configuration image being built or parsed and
// every file moved to or from the controller.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

class ImageBuffer {
public:
  static constexpr int Capacity = 1048577;  // 1 MiB + 1

  // Zeroed by the system: pages that no image reaches are never touched.
  ImageBuffer() : bytes_(static_cast<uint8_t*>(std::calloc(Capacity, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  static constexpr int capacity() { return Capacity; }
  void clear() { std::memset(bytes_.get(), 0, Capacity); }

private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};
