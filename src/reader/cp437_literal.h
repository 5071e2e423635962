#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "console/cp437.h"
#include "console/utf8.h"

namespace nightjar::reader {

// A string literal usable as a template argument.
template <std::size_t N>
struct FixedString {
  std::array<char, N> chars{};
  constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, chars.begin()); }
  [[nodiscard]] constexpr std::size_t size() const { return N - 1; }
  [[nodiscard]] constexpr std::string_view view() const { return {chars.data(), N - 1}; }
};

template <std::size_t A, std::size_t B>
constexpr std::array<char, A - 1 + B - 1> concatText(const char (&a)[A], const FixedString<B>& b) {
  std::array<char, A - 1 + B - 1> out{};
  std::copy_n(a, A - 1, out.begin());
  std::copy_n(b.chars.begin(), B - 1, out.begin() + (A - 1));
  return out;
}

namespace detail {

// Decodes one UTF-8 character at s[i]; a malformed literal stops the build.
constexpr char32_t decodeUtf8At(std::string_view s, std::size_t& i) {
  const console::Utf8 u = console::decodeUtf8(s.substr(i));
  if (u.kind != console::Utf8::Ok) throw "malformed UTF-8 in a text literal";
  i += u.length;
  return u.codePoint;
}

template <FixedString S>
constexpr std::size_t cp437Length() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < S.size(); ++n) decodeUtf8At(S.view(), i);
  return n;
}

template <FixedString S>
struct Cp437Text {
  static constexpr std::size_t kSize = cp437Length<S>();
  static constexpr std::array<char, kSize> bytes = [] {
    std::array<char, kSize> out{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < S.size();) {
      const int b = console::cp437FromCodePoint(decodeUtf8At(S.view(), i));
      if (b < 0) throw "a text literal holds a character outside code page 437";
      out[at++] = static_cast<char>(b);
    }
    return out;
  }();
};

}  // namespace detail

// "┌──┐ s·t·e·e·l"_cp437: screen text written in the source as it looks, stored in the binary
// as code page 437 bytes, converted when the program is built.
template <FixedString S>
constexpr std::string_view operator""_cp437() {
  return {detail::Cp437Text<S>::bytes.data(), detail::Cp437Text<S>::kSize};
}

}  // namespace nightjar::reader
