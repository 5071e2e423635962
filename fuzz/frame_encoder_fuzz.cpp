// Two frames drawn from the fuzz input, encoded and replayed into libvterm, which must then show
// each of them exactly: every cell's glyph, colour and blinking in the rows drawn, nothing
// scrolled, no sequence libvterm does not know. Encoding a frame again must send nothing.
//
// The first byte sets the window and how the second frame is encoded: bit 0 a 24-row window
// (else 25 rows), bits 1-2 on the display the first frame left (0 or 3), after invalidate() (1),
// or by a fresh encoder (2), which knows nothing of what the terminal shows; bit 3 a terminal
// whose erases leave its default background (GNU screen), bit 4 one that takes each byte as a
// glyph (8-bit), libvterm made to behave the same.
//
// Then come drawing records for the first frame, and after a "next frame" record those for the
// second, which starts as the first left the screen. A record's low three bits say what it does,
// its high five bits are a small number n:
//   0 setColour(n): the 16 colours, and 16-31 the same blinking
//   1 moveTo(n % 25 + 1, next byte % 80 + 1)
//   2 write the next n + 1 bytes, any code page 437 glyphs
//   3 the same with writeLine
//   4 write the next byte as many times as the byte after it says
//   5 clear
//   6 next frame
//   7 write as many blanks as the next byte says
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "protocol/frame_encoder.h"
#include "support/vterm_terminal.h"

namespace {

using nightjar::console::TextScreen;
using nightjar::protocol::FrameEncoder;
using nightjar::testing::VtermTerminal;

enum class Second { OnTheFirst, AfterInvalidate, ByAFreshEncoder };

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  std::string_view bytes(std::size_t n) {
    if (n > size_ - at_) n = size_ - at_;
    const std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Draws records on `screen` up to a "next frame" record or the end of the input.
void draw(Input& in, TextScreen& screen) {
  while (!in.empty()) {
    const std::uint8_t record = in.byte();
    const int n = record >> 3;
    switch (record & 7) {
      case 0:
        screen.setColour(n);
        break;
      case 1:
        screen.moveTo(n % nightjar::console::kRows + 1,
                      in.byte() % nightjar::console::kColumns + 1);
        break;
      case 2:
        screen.write(in.bytes(static_cast<std::size_t>(n) + 1));
        break;
      case 3:
        screen.writeLine(in.bytes(static_cast<std::size_t>(n) + 1));
        break;
      case 4: {
        const char glyph = static_cast<char>(in.byte());
        screen.write(std::string(in.byte(), glyph));
        break;
      }
      case 5:
        screen.clear();
        break;
      case 6:
        return;
      case 7:
        screen.write(std::string(in.byte(), ' '));
        break;
    }
  }
}

[[noreturn]] void fail(const char* frame, int rows, Second second, const std::string& problem,
                       const std::string& bytes) {
  static constexpr const char* kSecond[] = {"on the first", "after invalidate()",
                                            "by a fresh encoder"};
  std::fprintf(stderr, "%s frame, %d rows, the second encoded %s: %s\nbytes:", frame, rows,
               kSecond[static_cast<int>(second)], problem.c_str());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) {
      std::fputc(b, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", b);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t setup = in.byte();
  const int rows = (setup & 1) != 0 ? nightjar::console::kTextRows : nightjar::console::kRows;
  const int how = (setup >> 1) & 3;
  const Second second = how == 1   ? Second::AfterInvalidate
                        : how == 2 ? Second::ByAFreshEncoder
                                   : Second::OnTheFirst;
  const FrameEncoder::Terminal terminal{.erasesToDefaultBackground = (setup & 8) != 0,
                                        .eightBit = (setup & 16) != 0};
  // On the heap, so that AddressSanitizer sees a read before or after the cells.
  auto first = std::make_unique<TextScreen>();
  draw(in, *first);
  auto next = std::make_unique<TextScreen>(*first);
  draw(in, *next);

  VtermTerminal vt(rows, nightjar::console::kColumns,
                   VtermTerminal::Quirks{terminal.eightBit, terminal.erasesToDefaultBackground});
  if (std::string problem = vt.feed(FrameEncoder::beginSequence()); !problem.empty()) {
    fail("before the first", rows, second, problem, FrameEncoder::beginSequence());
  }
  // Encodes `screen` and checks what the replay then shows, and that encoding it again sends
  // nothing.
  auto present = [&](FrameEncoder& encoder, const TextScreen& screen, const char* frame) {
    std::string bytes;
    encoder.encode(screen, bytes, rows);
    std::string problem = vt.feed(bytes);
    if (problem.empty()) problem = vt.differenceFrom(screen);
    if (!problem.empty()) fail(frame, rows, second, problem, bytes);
    std::string again;
    encoder.encode(screen, again, rows);
    if (!again.empty()) fail(frame, rows, second, "an unchanged frame sends bytes", again);
  };

  FrameEncoder encoder;
  encoder.setTerminal(terminal);
  present(encoder, *first, "first");
  switch (second) {
    case Second::OnTheFirst:
      present(encoder, *next, "second");
      break;
    case Second::AfterInvalidate:
      encoder.invalidate();
      present(encoder, *next, "second");
      break;
    case Second::ByAFreshEncoder: {
      FrameEncoder fresh;
      fresh.setTerminal(terminal);
      present(fresh, *next, "second");
      break;
    }
  }
  return 0;
}
