#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace nightjar::console {

// What one poll of the keyboard gives: nothing, one character code, or byte 0 followed by a PC
// extended key code. A value type of at most two bytes; the byte 0 is data, never an end mark.
class KeyString {
 public:
  constexpr KeyString() = default;
  static constexpr KeyString character(std::uint8_t code) { return KeyString(1, code, 0); }
  static constexpr KeyString extended(std::uint8_t code) { return KeyString(2, 0, code); }

  [[nodiscard]] constexpr std::size_t size() const { return size_; }
  [[nodiscard]] constexpr bool empty() const { return size_ == 0; }
  [[nodiscard]] constexpr std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  [[nodiscard]] std::string_view bytes() const {
    return {reinterpret_cast<const char*>(bytes_.data()), size_};
  }

  // Equal exactly when both have the same length and the same byte at every position.
  friend constexpr bool operator==(const KeyString& a, const KeyString& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (a.bytes_[i] != b.bytes_[i]) return false;
    }
    return true;
  }

 private:
  constexpr KeyString(std::uint8_t size, std::uint8_t first, std::uint8_t second)
      : bytes_{first, second}, size_(size) {}

  std::array<std::uint8_t, 2> bytes_{};
  std::uint8_t size_ = 0;
};

// Upper-cases the letters a-z only; every other byte, the byte 0 included, is copied unchanged.
constexpr KeyString toUpperAscii(KeyString key) {
  auto fold = [](std::uint8_t b) -> std::uint8_t {
    return (b >= 0x61 && b <= 0x7A) ? static_cast<std::uint8_t>(b ^ 0x20) : b;
  };
  switch (key.size()) {
    case 1:
      return KeyString::character(fold(key[0]));
    case 2:
      return KeyString::extended(fold(key[1]));
    default:
      return key;
  }
}

// The one-character key string of a code; the reader uses it for Enter (13).
constexpr KeyString charString(std::uint8_t code) {
  return KeyString::character(code);
}

inline constexpr KeyString kNoKey{};
inline constexpr std::uint8_t kEnterCode = 13;

}  // namespace nightjar::console
