#include "protocol/frame_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_terminal.h"

namespace nightjar::protocol {
namespace {

using namespace nightjar::console;

using testing::VtermTerminal;

// The terminals the encoder is told apart, and libvterm taking on the same quirks.
constexpr FrameEncoder::Terminal kEightBit{.eightBit = true};
constexpr FrameEncoder::Terminal kNoBce{.erasesToDefaultBackground = true};
constexpr FrameEncoder::Terminal kCp437{.cp437 = true};

VtermTerminal::Quirks quirksOf(FrameEncoder::Terminal terminal) {
  return VtermTerminal::Quirks{terminal.eightBit, terminal.erasesToDefaultBackground,
                               terminal.cp437};
}

// "" when a BBS client speaking ANSI-BBS (ANSI.SYS's sequences) takes every byte as a glyph or
// as one of them: CUP, CUF, EL, ED and SGR with 0, 1, 5, 30-37 and 40 (the cursor's and
// wrapping's private modes are let through: such clients ignore what they do not know), CR and
// LF; else what it would take for something else: a byte it acts on instead of drawing (NUL,
// ENQ, BEL, BS, HT, a stray ESC), a sequence it does not have, a colour beyond its set.
std::string bbsFault(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = at(i);
    auto where = [&] {
      return " at byte " + std::to_string(i) + " of " +
             ::testing::PrintToString(std::string(bytes.substr(0, i + 8)));
    };
    if (b == 0x1B) {
      std::size_t end = i + 2;
      while (end < bytes.size() && at(end) >= 0x30 && at(end) <= 0x3F) ++end;
      if (bytes.substr(i, 2) != "\x1b[" || end >= bytes.size()) return "a stray ESC" + where();
      const std::string_view params = bytes.substr(i + 2, end - i - 2);
      const char final = bytes[end];
      const bool mode = params == "?25" || params == "?7";
      if (mode ? final != 'h' && final != 'l'
               : std::string_view("HCKJm").find(final) == std::string_view::npos) {
        return std::string("a sequence ANSI-BBS does not have") + where();
      }
      if (final == 'm') {
        std::size_t start = 0;
        while (start <= params.size()) {
          const std::size_t stop = std::min(params.find(';', start), params.size());
          const int n = std::stoi(std::string(params.substr(start, stop - start)));
          if (n != 0 && n != 1 && n != 5 && n != 40 && (n < 30 || n > 37))
            return "SGR " + std::to_string(n) + where();
          start = stop + 1;
        }
      }
      i = end;
    } else if (b < 0x20 && b != '\r' && b != '\n' && b != 0x0E && b != 0x0F &&
               !(b >= 0x01 && b <= 0x04) && b != 0x06 && !(b >= 0x0B && b <= 0x0C) &&
               !(b >= 0x10 && b <= 0x1A) && !(b >= 0x1C && b <= 0x1F)) {
      return "a byte the client acts on" + where();
    }
  }
  return {};
}

// "" when an 8-bit terminal takes every byte as a glyph or as one of the sequences the encoder
// sends (CSI, the designation of G1, CR, LF, SO, SI); else the first byte it would take for
// something else: a C1 control (0x80-0x9F), another control character, a stray ESC.
std::string eightBitFault(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = at(i);
    auto where = [&] {
      return " at byte " + std::to_string(i) + " of " +
             ::testing::PrintToString(std::string(bytes.substr(0, i + 8)));
    };
    if (b == 0x1B) {
      if (bytes.substr(i, 3) == "\x1b)0") {
        i += 2;
        continue;
      }
      std::size_t end = i + 2;
      while (end < bytes.size() && at(end) >= 0x30 && at(end) <= 0x3F) ++end;
      if (bytes.substr(i, 2) != "\x1b[" || end >= bytes.size() || at(end) < 0x40 ||
          at(end) > 0x7E) {
        return "an escape that starts no sequence the encoder sends" + where();
      }
      i = end;
    } else if (b >= 0x80 && b <= 0x9F) {
      return "a C1 control" + where();
    } else if ((b < 0x20 && b != '\r' && b != '\n' && b != 0x0E && b != 0x0F) || b == 0x7F) {
      return "a control character" + where();
    }
  }
  return {};
}

// Replays every frame into libvterm and checks it shows what the screen model holds. `rows` is
// the window's height: in a 24-row window row 25 is not drawn (the terminal would put it over
// row 24), and the replay fails on anything that scrolls.
class Replay {
 public:
  explicit Replay(int rows = kRows, FrameEncoder::Terminal terminal = {})
      : rows_(rows), terminal_(terminal), vt_(rows, kColumns, quirksOf(terminal)) {
    encoder_.setTerminal(terminal);
    EXPECT_EQ(vt_.feed(FrameEncoder::beginSequence()), "");
  }
  std::string present(const TextScreen& screen) {
    std::string bytes;
    encoder_.encode(screen, bytes, rows_);
    EXPECT_EQ(vt_.feed(bytes), "") << "in " << ::testing::PrintToString(bytes);
    EXPECT_EQ(vt_.differenceFrom(screen), "");
    if (terminal_.eightBit) {
      EXPECT_EQ(eightBitFault(bytes), "");
    }
    if (terminal_.cp437) {
      EXPECT_EQ(bbsFault(bytes), "");
    }
    return bytes;
  }
  FrameEncoder& encoder() { return encoder_; }
  VtermTerminal& vt() { return vt_; }

 private:
  int rows_;
  FrameEncoder::Terminal terminal_;
  FrameEncoder encoder_;
  VtermTerminal vt_;
};

// A window of the PC's 25 rows, and the 24 rows of a new terminal window; on the terminals most
// are, and on those that erase in their default background or take each byte as a glyph.
struct WindowCase {
  int rows;
  FrameEncoder::Terminal terminal;
  const char* name;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.rows << " rows" << (*c.name != 0 ? ", " : "") << c.name;
}

class FrameEncoderInWindow : public ::testing::TestWithParam<WindowCase> {};

std::string windowCaseName(const ::testing::TestParamInfo<WindowCase>& info) {
  return std::to_string(info.param.rows) + "Rows" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Heights, FrameEncoderInWindow,
                         ::testing::Values(WindowCase{25, {}, ""}, WindowCase{24, {}, ""}),
                         windowCaseName);
INSTANTIATE_TEST_SUITE_P(Terminals, FrameEncoderInWindow,
                         ::testing::Values(WindowCase{25, kNoBce, "ErasingToDefault"},
                                           WindowCase{24, kNoBce, "ErasingToDefault"},
                                           WindowCase{25, kEightBit, "EightBit"},
                                           WindowCase{24, kEightBit, "EightBit"},
                                           WindowCase{25, {true, true}, "BothQuirks"},
                                           WindowCase{25, kCp437, "Cp437"},
                                           WindowCase{24, kCp437, "Cp437"}),
                         windowCaseName);

TEST(FrameEncoder, FirstFrameClearsThenDrawsOnlyWhatIsNotBlank) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  TextScreen screen;
  screen.clear();
  screen.setColour(kLightBlue);
  screen.writeLine("hello");
  Replay replay;
  const std::string bytes = replay.present(screen);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_FALSE(replay.vt().cursorVisible());
  EXPECT_FALSE(replay.vt().autowrap()) << "the terminal's own wrapping never takes part";
  EXPECT_EQ(replay.present(screen), "") << "an unchanged screen costs nothing";
}

TEST(FrameEncoder, SendsOnlyTheCellsThatChanged) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  TextScreen screen;
  screen.clear();
  for (int r = 1; r <= 22; ++r) screen.writeLine(std::string(70, 'x'));
  Replay replay;
  replay.present(screen);
  screen.moveTo(12, 40);
  screen.write("Y");
  const std::string bytes = replay.present(screen);
  EXPECT_EQ(bytes, "\x1b[12;40HY");
}

// Each case draws a screen, lets the encoder show it, changes a few cells and checks the exact
// bytes of the change: the cheapest move, erase and colour change for it, and the same grid.
struct CheapestCase {
  const char* name;
  std::function<void(TextScreen&)> before;
  std::function<void(TextScreen&)> change;
  std::string bytes;
};

void put(TextScreen& screen, int row, int column, Colour colour, std::string_view text) {
  screen.setColour(colour);
  screen.moveTo(row, column);
  screen.write(text);
}

TEST(FrameEncoder, ChoosesTheCheapestMoveEraseAndColourChange) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const CheapestCase cases[] = {
      {"CHA back along the row, then CUF over cells of another colour",
       [](TextScreen& s) {
         put(s, 5, 11, kLightGrey, "a");
         put(s, 5, 12, kLightBlue, "bcdefg");
         put(s, 5, 18, kLightGrey, "h");
       },
       [](TextScreen& s) {
         put(s, 5, 11, kLightGrey, "A");
         put(s, 5, 18, kLightGrey, "H");
       },
       "\x1b[11GA\x1b[6CH"},
      {"CR, then the cells in between written again",
       [](TextScreen& s) { put(s, 3, 1, kLightGrey, "hello"); },
       [](TextScreen& s) {
         put(s, 3, 1, kLightGrey, "H");
         put(s, 3, 5, kLightGrey, "O");
       },
       "\rHellO"},
      {"CUP up, CR LF down one row, CR LF LF down two",
       [](TextScreen& s) {
         put(s, 3, 1, kLightGrey, "x");
         put(s, 4, 1, kLightGrey, "y");
         put(s, 6, 1, kLightGrey, "z");
       },
       [](TextScreen& s) {
         put(s, 3, 1, kLightGrey, "X");
         put(s, 4, 1, kLightGrey, "Y");
         put(s, 6, 1, kLightGrey, "Z");
       },
       "\x1b[3HX\r\nY\r\n\nZ"},
      {"CR LF, then blanks written again rather than CUF",
       [](TextScreen& s) {
         put(s, 7, 1, kLightGrey, "q");
         put(s, 8, 3, kLightGrey, "ab");
       },
       [](TextScreen& s) {
         put(s, 7, 1, kLightGrey, "Q");
         put(s, 8, 3, kLightGrey, "A");
       },
       "\x1b[7HQ\r\n  A"},
      {"CR LF, then CUF over blanks to a column further in",
       [](TextScreen& s) {
         put(s, 11, 1, kLightGrey, "p");
         put(s, 12, 10, kLightGrey, "rs");
       },
       [](TextScreen& s) {
         put(s, 11, 1, kLightGrey, "P");
         put(s, 12, 10, kLightGrey, "R");
       },
       "\x1b[11HP\r\n\x1b[9CR"},
      {"CR LF after the last column, where only the row is sure",
       [](TextScreen& s) {
         put(s, 10, 1, kLightGrey, std::string(80, 'x'));
         put(s, 11, 1, kLightGrey, "y");
       },
       [](TextScreen& s) {
         put(s, 10, 80, kLightGrey, "X");
         put(s, 11, 1, kLightGrey, "Y");
       },
       "\x1b[10;80HX\r\nY"},
      // The last frame ended on a glyph in the last column: the cursor's column is unknown, so
      // no cell before the change can be taken as the one it stands after.
      {"CR back along the same row after the last column, the next frame",
       [](TextScreen& s) { put(s, 10, 1, kLightGrey, std::string(80, 'x')); },
       [](TextScreen& s) { put(s, 10, 1, kLightGrey, "X"); }, "\rX"},
      {"CR back along the top row after the last column, the next frame",
       [](TextScreen& s) { put(s, 1, 1, kLightGrey, std::string(80, 'x')); },
       [](TextScreen& s) { put(s, 1, 1, kLightGrey, "X"); }, "\rX"},
      {"CR back along the same row after the last column, to blank its first cell",
       [](TextScreen& s) { put(s, 20, 1, kLightGrey, "ab" + std::string(78, 'x')); },
       [](TextScreen& s) { put(s, 20, 1, kLightGrey, " "); }, "\r "},
      {"ECH for a long run blanked before text that stays",
       [](TextScreen& s) {
         put(s, 12, 1, kLightGrey, std::string(20, 'a'));
         put(s, 12, 30, kLightGrey, "b");
       },
       [](TextScreen& s) { put(s, 12, 1, kLightGrey, std::string(20, ' ')); }, "\r\x1b[20X"},
      {"EL for a run blanked to the end of the row",
       [](TextScreen& s) {
         put(s, 14, 1, kLightGrey, "abcdefghij");
         put(s, 14, 20, kLightGrey, "wxyz");
       },
       [](TextScreen& s) { put(s, 14, 20, kLightGrey, "    "); }, "\x1b[20G\x1b[K"},
      {"a space, not an erase, for one blanked cell",
       [](TextScreen& s) { put(s, 16, 1, kLightGrey, "abcde"); },
       [](TextScreen& s) { put(s, 16, 3, kLightGrey, " "); }, "\rab "},
      {"the colour the next change needs, set before writing the cells up to it again",
       [](TextScreen& s) {
         put(s, 18, 1, kLightGrey, "a");
         put(s, 18, 2, kLightBlue, "bcd");
       },
       [](TextScreen& s) {
         put(s, 18, 1, kLightGrey, "A");
         put(s, 18, 4, kLightBlue, "D");
       },
       "\r\x1b[22;37mA\x1b[94mbcD"},
  };
  for (const CheapestCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.clear();
    c.before(screen);
    Replay replay;
    replay.present(screen);
    c.change(screen);
    EXPECT_EQ(::testing::PrintToString(replay.present(screen)), ::testing::PrintToString(c.bytes));
  }
}

// Where an erase leaves the terminal's default background (GNU screen), blanks go as spaces on
// black: the cases above that erase, and the first frame, whose every blank cell is written.
TEST(FrameEncoder, WhereErasesLeaveTheDefaultBackgroundBlanksAreSpacesOnBlack) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const CheapestCase cases[] = {
      {"a long run blanked before text that stays",
       [](TextScreen& s) {
         put(s, 12, 1, kLightGrey, std::string(20, 'a'));
         put(s, 12, 30, kLightGrey, "b");
       },
       [](TextScreen& s) { put(s, 12, 1, kLightGrey, std::string(20, ' ')); },
       "\x1b[12H" + std::string(20, ' ')},
      {"a run blanked to the end of the row",
       [](TextScreen& s) {
         put(s, 14, 1, kLightGrey, "abcdefghij");
         put(s, 14, 20, kLightGrey, "wxyz");
       },
       [](TextScreen& s) { put(s, 14, 20, kLightGrey, "    "); }, "\x1b[14;20H    "},
  };
  for (const CheapestCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.clear();
    c.before(screen);
    Replay replay(kRows, kNoBce);
    const std::string first = replay.present(screen);
    EXPECT_EQ(first.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(first.find('X'), std::string::npos) << "no ECH";
    c.change(screen);
    EXPECT_EQ(::testing::PrintToString(replay.present(screen)), ::testing::PrintToString(c.bytes));
  }
}

TEST(FrameEncoder, AFreshScreenSetsTheFirstGlyphsColourWithTheBlackBackground) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  TextScreen screen;
  screen.clear();
  put(screen, 2, 1, kLightGreen, "hi");
  Replay replay;
  const std::string bytes = replay.present(screen);
  EXPECT_EQ(bytes, "\x1b[0;40;92m\x1b[2J\x1b[2Hhi");
}

TEST(FrameEncoder, ColoursUseBrightCodesNeverBoldAndTheRightPcToAnsiOrder) {
  struct Case {
    Colour pc;
    std::string sgr;
  };
  const Case cases[] = {{kBlue, "34"},      {kGreen, "32"},      {4, "31"},
                        {6, "33"},          {kLightGrey, "37"},  {kDarkGrey, "90"},
                        {kLightBlue, "94"}, {kLightGreen, "92"}, {kBrightWhite, "97"},
                        {12, "91"}};
  for (const Case& c : cases) {
    std::string out;
    appendSgrForeground(c.pc, out);
    EXPECT_EQ(out, c.sgr) << "colour " << int{c.pc};
  }
}

TEST_P(FrameEncoderInWindow, LastColumnAndLastCellMoveNothing) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  TextScreen screen;
  screen.clear();
  screen.moveTo(24, 1);
  screen.write(std::string(80, '#'));
  screen.moveTo(25, 80);
  screen.write("!");  // the model wraps; the terminal must not scroll for it
  screen.moveTo(1, 80);
  screen.write("\xFE");
  Replay replay(GetParam().rows, GetParam().terminal);
  replay.present(screen);
}

TEST_P(FrameEncoderInWindow, RandomScreensReplayExactly) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  std::mt19937 rng(1996);
  TextScreen screen;
  screen.clear();
  Replay replay(GetParam().rows, GetParam().terminal);
  for (int frame = 0; frame < 300; ++frame) {
    if (rng() % 10 == 0) screen.clear();
    const int edits = static_cast<int>(rng() % 40);
    for (int e = 0; e < edits; ++e) {
      screen.setColour(static_cast<int>(rng() % 32));
      screen.moveTo(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1);
      std::string text(rng() % 90, ' ');
      for (char& ch : text) ch = static_cast<char>(rng() % 3 == 0 ? ' ' : rng() % 256);
      if (rng() % 4 == 0) text.assign(text.size(), ' ');  // long blank runs: ECH and EL
      if (rng() % 2) {
        screen.write(text);
      } else {
        screen.writeLine(text);
      }
    }
    if (rng() % 17 == 0) replay.encoder().invalidate();
    replay.present(screen);
    if (::testing::Test::HasFailure()) break;
  }
}

// The colours a stream of SGR shows on the Linux console, against the ones it means. The console
// takes SGR 90-97 as bold plus the dark colour, shows bold as the bright colour, and keeps bold
// through a later 30-37 until SGR 22 or 0; elsewhere 30-37 are the dark colours whatever came
// before. Colours here are ANSI numbers, 0-7 dark and 8-15 bright.
class LinuxConsoleColours {
 public:
  // The first glyph in `bytes` that the console shows in another colour than the stream means,
  // or "" when there is none.
  std::string mismatch(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        if (end < bytes.size() && bytes[end] == 'm') sgr(bytes.substr(i + 2, end - i - 2));
        i = end;
      } else if (b == 0x1b) {
        ++i;
      } else if (b > ' ' && (b < 0x80 || b >= 0xc0) && shown() != meant_) {
        return "glyph at byte " + std::to_string(i) + " shows colour " + std::to_string(shown()) +
               ", sent as " + std::to_string(meant_);
      }
    }
    return "";
  }

 private:
  void sgr(std::string_view params) {
    std::size_t start = 0;
    while (start <= params.size()) {
      std::size_t end = params.find(';', start);
      if (end == std::string_view::npos) end = params.size();
      const std::string_view p = params.substr(start, end - start);
      const int n = p.empty() ? 0 : std::stoi(std::string(p));
      if (n == 0) {
        fg_ = 7;
        bold_ = false;
        meant_ = 7;
      } else if (n == 1) {
        bold_ = true;
      } else if (n == 22) {
        bold_ = false;
      } else if (n >= 30 && n <= 37) {
        fg_ = n - 30;
        meant_ = n - 30;
      } else if (n >= 90 && n <= 97) {
        fg_ = n - 90;
        bold_ = true;
        meant_ = n - 90 + 8;
      }
      start = end + 1;
    }
  }
  int shown() const { return fg_ + (bold_ ? 8 : 0); }

  int fg_ = 7;
  bool bold_ = false;
  int meant_ = 7;
};

TEST(FrameEncoder, RandomScreensShowTheirColoursOnTheLinuxConsole) {
  std::mt19937 rng(437);
  TextScreen screen;
  screen.clear();
  FrameEncoder encoder;
  LinuxConsoleColours console;
  for (int frame = 0; frame < 300; ++frame) {
    if (rng() % 10 == 0) screen.clear();
    const int edits = static_cast<int>(rng() % 40);
    for (int e = 0; e < edits; ++e) {
      screen.setColour(static_cast<int>(rng() % 32));
      screen.moveTo(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1);
      std::string text(rng() % 20, 'x');
      for (char& ch : text) ch = static_cast<char>(rng() % 3 == 0 ? ' ' : 'a' + rng() % 26);
      screen.write(text);
    }
    if (rng() % 17 == 0) encoder.invalidate();
    std::string bytes;
    encoder.encode(screen, bytes);
    const std::string wrong = console.mismatch(bytes);
    ASSERT_EQ(wrong, "") << "frame " << frame << ": " << ::testing::PrintToString(bytes);
  }
}

// The start-up query's probe leaves the cursor where its answer tells the two kinds of terminal
// apart, and the first frame, in the same write, wipes the probe's glyph.
TEST(FrameEncoder, TheStartUpProbeTellsAnEightBitTerminalApartAndTheFirstFrameWipesIt) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  EXPECT_EQ(FrameEncoder::startQuery(false).find("\x1b[6n"), std::string::npos);
  TextScreen screen;
  screen.clear();
  put(screen, 3, 1, kLightGrey, "x");
  for (const FrameEncoder::Terminal terminal : {FrameEncoder::Terminal{}, kEightBit, kCp437}) {
    SCOPED_TRACE(terminal.cp437 ? "CP437" : terminal.eightBit ? "8-bit" : "UTF-8");
    VtermTerminal vt(kRows, kColumns, quirksOf(terminal));
    const std::string query = FrameEncoder::startQuery(true);
    ASSERT_EQ(vt.feed(FrameEncoder::beginSequence() + query.substr(0, query.find("\x1b[6n"))), "");
    EXPECT_EQ(vt.row(), FrameEncoder::kProbeRow);
    EXPECT_EQ(vt.column(), terminal.cp437      ? FrameEncoder::kProbeColumnIfCp437
                           : terminal.eightBit ? FrameEncoder::kProbeColumnIfEightBit
                                               : 2);
    FrameEncoder encoder;
    encoder.setTerminal(terminal);
    std::string frame = query.substr(query.find("\x1b[6n"));
    encoder.encode(screen, frame);
    ASSERT_EQ(vt.feed(frame), "");
    EXPECT_EQ(vt.differenceFrom(screen), "");
  }
}

// In a window too small for the screen the notice shows alone, on black to the last cell: where
// erases leave the default background as well (GNU screen), and with the DEC graphics shifted in
// on an 8-bit terminal. Each line is centred and cut at the window's edge.
TEST(FrameEncoder, TheSizeNoticeFillsTheWindowOnBlack) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  struct Line {
    int row;
    int column;
    std::string text;
  };
  struct Case {
    int rows;
    int columns;
    FrameEncoder::Terminal terminal;
    std::vector<Line> shows;
  };
  const std::string please = "Please make this window at least 80x24.";
  const Case cases[] = {
      {20, 60, {}, {{10, 11, please}, {11, 23, "It is 60x20 now."}}},
      {20, 60, kNoBce, {{10, 11, please}, {11, 23, "It is 60x20 now."}}},
      {24, 79, {true, true}, {{12, 21, please}, {13, 32, "It is 79x24 now."}}},
      {1, 30, kNoBce, {{1, 1, please.substr(0, 30)}}},
      {3, 12, kEightBit, {{1, 1, please.substr(0, 12)}, {2, 1, "It is 12x3 n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                 (c.terminal.erasesToDefaultBackground ? " erasing to default" : "") +
                 (c.terminal.eightBit ? " 8-bit" : ""));
    VtermTerminal vt(c.rows, c.columns, quirksOf(c.terminal));
    // What was there: the last row full in another colour, and the graphics set shifted in.
    ASSERT_EQ(
        vt.feed(FrameEncoder::beginSequence() + "\x1b[0;44;31m\x1b[" + std::to_string(c.rows) +
                "H" + std::string(static_cast<std::size_t>(c.columns), 'z') +
                (c.terminal.eightBit ? "\x1b)0\x0e" : "")),
        "");
    FrameEncoder encoder;
    encoder.setTerminal(c.terminal);
    const std::array<std::string, 2> lines = {
        please, "It is " + std::to_string(c.columns) + "x" + std::to_string(c.rows) + " now."};
    std::string bytes;
    encoder.encodeNotice(lines, c.rows, c.columns, bytes);
    ASSERT_EQ(vt.feed(bytes), "") << ::testing::PrintToString(bytes);
    TextScreen want;
    want.clear();
    for (const Line& line : c.shows) put(want, line.row, line.column, kLightGrey, line.text);
    EXPECT_EQ(vt.differenceFrom(want), "") << ::testing::PrintToString(bytes);
    if (c.terminal.erasesToDefaultBackground) {
      EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "no erase";
    }
  }
  // The bytes the notice has always been, where erases fill with the background in force.
  FrameEncoder encoder;
  std::string bytes;
  encoder.encodeNotice(std::array<std::string, 2>{please, "It is 60x20 now."}, 20, 60, bytes);
  EXPECT_EQ(bytes,
            "\x1b[0;40;37m\x1b[H\x1b[2J\x1b[10;11H" + please + "\x1b[11;23HIt is 60x20 now.");
}

TEST(FrameEncoder, HandingBackShowsTheCursorAtTheModelsCursor) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const FrameEncoder encoder;
  VtermTerminal vt;
  ASSERT_EQ(vt.feed(FrameEncoder::beginSequence()), "");
  ASSERT_EQ(vt.feed(encoder.endSequence(Cursor{8, 1})), "");
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_TRUE(vt.autowrap());
  EXPECT_EQ(vt.row(), 8);
  EXPECT_EQ(vt.column(), 1);
  ASSERT_EQ(vt.feed(encoder.endSequence(Cursor{5, 81})), "");
  EXPECT_EQ(vt.column(), 80) << "a full row's cursor stays in its last column";
  EXPECT_EQ(encoder.endSequence(Cursor{8, 1}).find('\x0f'), std::string::npos);
  // A window left cleared, rather than with half a notice.
  ASSERT_EQ(vt.feed("\x1b[3;3Hleft over" + encoder.clearingEndSequence()), "");
  EXPECT_EQ(vt.row(), 1);
  EXPECT_EQ(vt.column(), 1);
  EXPECT_TRUE(vt.cursorVisible());
}

TEST(FrameEncoder, HandingBackAnEightBitTerminalPutsAsciiBackInUse) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  TextScreen screen;
  screen.clear();
  put(screen, 1, 1, kLightGrey, "\xDA\xC4\xBF");
  Replay replay(kRows, kEightBit);
  EXPECT_EQ(::testing::PrintToString(replay.present(screen)),
            ::testing::PrintToString(std::string("\x1b[0;40;37m\x1b[2J\x1b[H\x1b)0\x0elqk")))
      << "G1 holds the DEC graphics, shifted in for the box lines";
  ASSERT_EQ(replay.vt().feed(replay.encoder().endSequence(Cursor{2, 1}) + "\x1b[40;37mlqk"), "");
  screen.moveTo(2, 1);
  screen.write("lqk");
  EXPECT_EQ(replay.vt().differenceFrom(screen), "") << "text after the reader is plain ASCII";
}

}  // namespace
}  // namespace nightjar::protocol
