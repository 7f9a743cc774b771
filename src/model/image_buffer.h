#pragma once
// The one buffer that holds the configuration image being built or parsed and
// every file moved to or from the controller.

#include <cstdint>
#include <cstring>
#include <memory>

class ImageBuffer {
public:
  static constexpr int Capacity = 1048577;  // 1 MiB + 1

  ImageBuffer() : bytes_(new uint8_t[Capacity]()) {}
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  static constexpr int capacity() { return Capacity; }
  void clear() { std::memset(bytes_.get(), 0, Capacity); }

private:
  std::unique_ptr<uint8_t[]> bytes_;
};
