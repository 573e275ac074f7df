// Memory whose addresses fit a 32-bit field: the host keeps the data block
// and the frame buffers in ArmletEnv's 32-bit address words. On a 64-bit
// machine the pages are placed below 4 GiB (MAP_32BIT, else hinted
// addresses); a request that cannot be placed there fails with null.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

void* AllocateLow(size_t size, bool executable);
// Releases a block of AllocateLow; false if the address is not one.
bool FreeLow(void* block);

// A block of AllocateLow owned for its lifetime: zeroed when it is mapped,
// released when it goes. Empty (null data) when no memory below 4 GiB could
// be had.
class LowBlock {
 public:
  LowBlock() = default;
  explicit LowBlock(size_t size, bool executable = false)
      : data_(static_cast<uint8_t*>(AllocateLow(size, executable))), size_(data_ ? size : 0) {}
  ~LowBlock() {
    if (data_ != nullptr) FreeLow(data_);
  }
  LowBlock(LowBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  LowBlock& operator=(LowBlock&& other) noexcept {
    if (this != &other) {
      if (data_ != nullptr) FreeLow(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  LowBlock(const LowBlock&) = delete;
  LowBlock& operator=(const LowBlock&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace platform
