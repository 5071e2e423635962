/*
 * Replays a terminal byte stream onto a grid of cells and reports the first thing it cannot
 * accept. The feed loop splits the bytes into control sequences, CR, LF and glyphs; sequences move
 * the cursor or change colours and modes, and glyphs are stored with the colour then in force.
 * This state lasts from one feed to the next, but a sequence or glyph must arrive whole within
 * one. After an error the bytes before it stay applied. The comparison with a screen is a separate
 * step once the feeding is done.
 */
#include "support/vt_model.h"

#include <charconv>
#include <vector>

#include "console/cp437.h"

namespace nightjar::testing {

namespace {

// Indexed by ANSI colour, giving the PC number: the two orders swap red and blue, so ANSI 1 (red)
// is PC 4 and ANSI 3 (yellow) is PC 6.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// An empty part counts as 0, and there is at least one entry even for empty input, so callers may
// read n[0] unchecked: "" gives {0} and "5;" gives {5, 0}.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  while (true) {
    const std::size_t semi = params.find(';');
    const std::string_view part = params.substr(0, semi);
    int n = 0;
    if (!part.empty()) std::from_chars(part.data(), part.data() + part.size(), n);
    out.push_back(n);
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return out;
}

}  // namespace

// Writing column 80 leaves the cursor there and only marks a wrap as due; the next character
// carries it out. A full last row is therefore fine until one more character comes. With autowrap
// off, that character overwrites column 80 instead.
std::string VtModel::put(std::uint8_t ch) {
  if (pendingWrap_ && autowrap_) {
    if (row_ == rows_) return "a character after the last cell would scroll";
    column_ = 1;
    ++row_;
  }
  pendingWrap_ = false;
  cells_[static_cast<std::size_t>((row_ - 1) * console::kColumns + (column_ - 1))] =
      console::Cell{ch, static_cast<console::Colour>(fg_), console::kBlack};
  if (column_ == console::kColumns) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
  return {};
}

std::string VtModel::csi(std::string_view params, char final) {
  if (!params.empty() && params[0] == '?') {
    const auto n = numbers(params.substr(1));
    const bool on = final == 'h';
    // Tested before the mode numbers, since a query such as CSI ? u carries none and would be
    // refused as an unknown mode.
    if (final == 'u' || final == 'c') return {};  // queries: nothing shows
    if (n.size() == 1 && n[0] == 25) {
      cursorVisible_ = on;
    } else if (n.size() == 1 && n[0] == 7) {
      autowrap_ = on;
    } else {
      return "unknown private mode " + std::string(params);
    }
    return {};
  }
  if (!params.empty() && (params[0] == '>' || params[0] == '<')) return {};  // kitty push/pop
  if (final == 'c') return {};  // a device-attributes query: nothing shows
  const auto n = numbers(params);
  pendingWrap_ = false;
  switch (final) {
    case 'H':
      // Rows and columns count from 1, and a missing or zero parameter means 1, so a bare CSI H
      // goes to the top left.
      row_ = n[0] == 0 ? 1 : n[0];
      if (row_ > rows_) return "cursor placed below the last row " + std::to_string(rows_);
      column_ = n.size() < 2 || n[1] == 0 ? 1 : n[1];
      return {};
    case 'C':
      // Stops at the right edge: from column 78, a move of 5 ends at 80.
      column_ = std::min(console::kColumns, column_ + (n[0] == 0 ? 1 : n[0]));
      return {};
    case 'K':
      if (n[0] != 0) return "EL " + std::string(params);
      // A terminal may fill erased cells with its current background, so black must have been set
      // first. It is not in force at the start, nor after SGR 0.
      if (!bgBlack_) return "erase without a black background";
      for (int c = column_; c <= console::kColumns; ++c) {
        cells_[static_cast<std::size_t>((row_ - 1) * console::kColumns + (c - 1))] =
            console::Cell{' ', static_cast<console::Colour>(fg_), console::kBlack};
      }
      return {};
    case 'J':
      if (n[0] != 2) return "ED " + std::string(params);
      if (!bgBlack_) return "erase without a black background";
      // The cursor stays where it was; a stream that wants the top left must send CUP as well.
      cells_.fill(console::Cell{' ', static_cast<console::Colour>(fg_), console::kBlack});
      return {};
    case 'm':
      // Parameters apply from left to right, so order matters: "0;40;5;93" resets, sets black,
      // turns blink on, then picks 8 + 6 = 14 with blink kept. A 0 placed last would undo them
      // all.
      for (int p : n) {
        if (p == 0) {
          fg_ = 7;
          bgBlack_ = false;
        } else if (p == 5) {
          fg_ |= console::kBlinkBit;
        } else if (p == 25) {
          fg_ &= ~console::kBlinkBit;
        } else if (p >= 30 && p <= 37) {
          fg_ = (fg_ & console::kBlinkBit) | kPcOfAnsi[static_cast<std::size_t>(p - 30)];
        } else if (p >= 90 && p <= 97) {
          fg_ = (fg_ & console::kBlinkBit) | (8 + kPcOfAnsi[static_cast<std::size_t>(p - 90)]);
        } else if (p == 40) {
          bgBlack_ = true;
        } else {
          return "SGR " + std::to_string(p) + " (bold and other attributes are never sent)";
        }
      }
      return {};
    default:
      return std::string("unknown CSI final ") + final;
  }
}

std::string VtModel::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return "ESC without [";
      std::size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
      if (j >= bytes.size()) return "unterminated CSI";
      if (auto err = csi(bytes.substr(i + 2, j - i - 2), bytes[j]); !err.empty()) return err;
      i = j + 1;
    } else if (b == '\r') {
      column_ = 1;
      pendingWrap_ = false;
      ++i;
    } else if (b == '\n') {
      // A line feed keeps the column; only CR goes back to column 1.
      if (row_ == rows_) return "line feed on the last row would scroll";
      ++row_;
      pendingWrap_ = false;
      ++i;
    } else if (b < 0x20) {
      return "control byte " + std::to_string(b);
    } else {
      // One UTF-8 character: find the code page 437 byte whose glyph it is.
      std::size_t len = b < 0x80 ? 1 : (b < 0xE0 ? 2 : 3);
      const std::string_view glyph = bytes.substr(i, len);
      int found = -1;
      // The search starts at 0x20, so a glyph found only among the first 32 entries is refused.
      for (int k = 0x20; k < 0x100 && found < 0; ++k) {
        if (console::kCp437Utf8[static_cast<std::size_t>(k)].view() == glyph) found = k;
      }
      if (found < 0) return "not a code page 437 glyph";
      if (auto err = put(static_cast<std::uint8_t>(found)); !err.empty()) return err;
      i += len;
    }
  }
  return {};
}

std::string VtModel::differenceFrom(const console::TextScreen& screen) const {
  // Only the window's own rows count: with 24 rows, the screen's row 25 is not compared.
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= console::kColumns; ++c) {
      const console::Cell& want = screen.at(r, c);
      const console::Cell& got = at(r, c);
      // A space shows no foreground, so its colour may differ. For other characters the whole
      // colour must match, blink bit included.
      const bool same = want.ch == got.ch && (want.ch == ' ' || want.fg == got.fg);
      if (!same) {
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": want '" +
               std::string(console::kCp437Utf8[want.ch].view()) + "' colour " +
               std::to_string(want.fg) + ", terminal shows '" +
               std::string(console::kCp437Utf8[got.ch].view()) + "' colour " +
               std::to_string(got.fg);
      }
    }
  }
  return {};
}

}  // namespace nightjar::testing
