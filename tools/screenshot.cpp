// Draws the docs' pictures from the reader's own screens. The flow runs on the cell model with
// a scripted keyboard, exactly as it runs on a terminal, and the screen it stops at is written as
// an SVG of the 80x25 grid: the PC's 16 colours on black, in the proportions of the VGA's 720x400
// text mode. Box-drawing glyphs and the small dots and square are drawn as shapes rather than
// taken from a font, so they join up the way they did on the PC whatever fonts the converter has.
//
//   nightjar_screenshot write DIR   writes DIR/<name>.svg for every picture
//   nightjar_screenshot check DIR   fails, naming the picture, if one differs from today's screen

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/markup_text.h"
#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/read_through.h"
#include "support/scripted_keyboard.h"

namespace {

using nightjar::console::appendEscaped;
using nightjar::console::Cell;
using nightjar::console::kColumns;
using nightjar::console::kRows;
using nightjar::console::TextScreen;

struct Picture {
  std::string_view name;
  std::string_view keys;  // typed from the start; the picture is the screen left at the next wait
  std::string_view title;
};

constexpr Picture kPictures[] = {
    {"menu", "  ", "nightjar: the table of contents"},
    {"article", "  1", "nightjar: the first page of the editor's introduction"},
};

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// The VGA's text palette, as the PC's BIOS set it up.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// The single-line box-drawing glyphs of code page 437, by the cell edges their lines reach.
struct BoxGlyph {
  std::uint8_t ch;
  bool up, down, left, right;
};

// clang-format off
constexpr BoxGlyph kBoxGlyphs[] = {
    // byte  glyph   up     down   left   right
    {0xB3, /* │ */ true,  true,  false, false},
    {0xB4, /* ┤ */ true,  true,  true,  false},
    {0xBF, /* ┐ */ false, true,  true,  false},
    {0xC0, /* └ */ true,  false, false, true},
    {0xC1, /* ┴ */ true,  false, true,  true},
    {0xC2, /* ┬ */ false, true,  true,  true},
    {0xC3, /* ├ */ true,  true,  false, true},
    {0xC4, /* ─ */ false, false, true,  true},
    {0xC5, /* ┼ */ true,  true,  true,  true},
    {0xD9, /* ┘ */ true,  false, true,  false},
    {0xDA, /* ┌ */ false, true,  false, true},
};

// Glyphs the VGA font draws as a small filled square in the middle of the cell, by its side.
struct SquareGlyph {
  std::uint8_t ch;
  int size;
};

constexpr SquareGlyph kSquareGlyphs[] = {
    {0xF9, /* ∙ */ 3},
    {0xFA, /* · */ 2},
    {0xFE, /* ■ */ 6},
};
// clang-format on

template <typename Glyph, std::size_t N>
const Glyph* find(const Glyph (&table)[N], std::uint8_t ch) {
  for (const Glyph& g : table) {
    if (g.ch == ch) return &g;
  }
  return nullptr;
}

// Everything drawn in one colour: glyphs row by row, lines as one path, squares as rects.
struct Layer {
  std::string text;
  std::string lines;
  std::string squares;
};

std::string svgOf(const TextScreen& screen, std::string_view title) {
  std::map<int, Layer> layers;  // by colour, so the file comes out the same every time
  for (int r = 1; r <= kRows; ++r) {
    const int top = (r - 1) * kCellHeight;
    // A word: neighbouring glyphs of one colour, placed as one text at its first cell. Fonts
    // differ in advance width, so every word starts at its own cell and none drifts far.
    std::string word;
    int wordColour = -1;
    int wordStart = 0;  // the column of its first glyph
    const auto endWord = [&] {
      if (word.empty()) return;
      layers[wordColour].text += "<text x=\"" + std::to_string((wordStart - 1) * kCellWidth) +
                                 "\" y=\"" + std::to_string(top + 12) + "\">" + word + "</text>\n";
      word.clear();
    };
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = screen.at(r, c);
      if (cell.ch == ' ' || cell.ch == 0) {
        endWord();
        continue;
      }
      const int colour = cell.fg & 15;  // a blinking colour is shown in its steady phase
      const int left = (c - 1) * kCellWidth;
      Layer& layer = layers[colour];
      if (const BoxGlyph* box = find(kBoxGlyphs, cell.ch)) {
        endWord();
        // VGA draws the horizontal stroke on scan line 8 and the vertical in pixel column 4; the
        // ninth column repeats the eighth for these glyphs, so neighbours touch.
        const std::string cx = std::to_string(left + 4) + ".5";
        const std::string cy = std::to_string(top + 8);
        if (box->left) layer.lines += "M" + std::to_string(left) + " " + cy + "H" + cx;
        if (box->right) layer.lines += "M" + cx + " " + cy + "H" + std::to_string(left + 9);
        if (box->up) layer.lines += "M" + cx + " " + std::to_string(top) + "V" + cy;
        if (box->down) layer.lines += "M" + cx + " " + cy + "V" + std::to_string(top + 16);
        continue;
      }
      if (const SquareGlyph* square = find(kSquareGlyphs, cell.ch)) {
        endWord();
        const int size = square->size;
        const int x = left + (kCellWidth - size) / 2;
        const int y = top + (kCellHeight - size) / 2;
        layer.squares += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                         "\" width=\"" + std::to_string(size) + "\" height=\"" +
                         std::to_string(size) + "\"/>";
        continue;
      }
      if (colour != wordColour) endWord();
      if (word.empty()) wordStart = c;
      wordColour = colour;
      appendEscaped(word, nightjar::console::kCp437Utf8[cell.ch].view());
    }
    endWord();
  }

  std::string out;
  const int width = kColumns * kCellWidth;
  const int height = kRows * kCellHeight;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\">\n";
  out += "<!-- Drawn by tools/screenshot.cpp from the reader's own screen: make screenshots -->\n";
  out += "<title>";
  appendEscaped(out, title);
  out += "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  for (const auto& [colour, layer] : layers) {
    const std::string fill(kPalette[colour]);
    out += "<g fill=\"" + fill + "\">\n";
    if (!layer.text.empty()) {
      out +=
          "<g font-family=\"DejaVu Sans Mono, Consolas, Menlo, monospace\" font-size=\"14.95\" "
          "xml:space=\"preserve\">\n" +
          layer.text + "</g>\n";
    }
    out += layer.squares.empty() ? "" : layer.squares + "\n";
    if (!layer.lines.empty()) {
      out += "<path fill=\"none\" stroke=\"" + fill +
             "\" stroke-width=\"1.5\" stroke-linecap=\"square\" d=\"" + layer.lines + "\"/>\n";
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

// The screen the reader leaves up once it has read every key of the script.
TextScreen screenAfter(std::string_view keys) {
  return nightjar::reader::screensAlong(nightjar::issue::theIssue(), nightjar::testing::typed(keys))
      .back();
}

bool readFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int usage() {
  std::fputs("usage: nightjar_screenshot write|check DIR\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string_view mode = argv[1];
  const std::string dir = argv[2];
  if (mode != "write" && mode != "check") return usage();

  int status = 0;
  for (const Picture& picture : kPictures) {
    const std::string svg = svgOf(screenAfter(picture.keys), picture.title);
    const std::string path = dir + "/" + std::string(picture.name) + ".svg";
    if (mode == "write") {
      std::ofstream out(path, std::ios::binary);
      out << svg;
      if (!out.flush()) {
        std::fprintf(stderr, "nightjar_screenshot: cannot write %s\n", path.c_str());
        status = 1;
      }
      continue;
    }
    std::string committed;
    if (!readFile(path, committed)) {
      std::fprintf(stderr, "%s is missing; run `make screenshots`\n", path.c_str());
      status = 1;
    } else if (committed != svg) {
      std::fprintf(stderr, "%s no longer shows the reader's screen; run `make screenshots`\n",
                   path.c_str());
      status = 1;
    }
  }
  return status;
}
