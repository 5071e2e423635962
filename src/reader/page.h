#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "console/colour.h"
#include "console/text_screen.h"

namespace nightjar::reader {

using console::Colour;

// One piece of text in one colour (or, with none, in whatever colour is in force), maybe ending
// its row.
struct TextRun {
  std::optional<Colour> colour;
  std::string_view text;
  bool lineEnd = false;
};

// One screen row: a few runs, only the last of which ends the row. Held inline so a whole page is
// one flat constant array; the texts themselves are shared wherever a row repeats.
inline constexpr std::size_t kMaxRunsPerRow = 4;

struct Row {
  std::array<TextRun, kMaxRunsPerRow> runs{};
  std::size_t count = 0;
  console::RowSpeech speech{};  // how a screen reader hears it, where not as shown

  [[nodiscard]] constexpr std::span<const TextRun> view() const { return {runs.data(), count}; }
};

// Rows 23 and 24 belong to the prompt bar and its line end, so a page never scrolls.
inline constexpr std::size_t kMaxPageRows = 22;

struct Page {
  std::span<const Row> rows;
};

void drawRun(console::TextScreen& screen, const TextRun& run);
void drawRow(console::TextScreen& screen, const Row& row);
void drawPage(console::TextScreen& screen, const Page& page,
              std::optional<Colour> startColour = std::nullopt);
void drawFadeInLead(console::TextScreen& screen, std::string_view text);
void drawParenNote(console::TextScreen& screen, std::string_view text);

}  // namespace nightjar::reader
