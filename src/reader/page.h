#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "console/colour.h"
#include "console/screen_speech.h"
#include "console/text_screen.h"
#include "reader/page_tables.h"

namespace nightjar::reader {

using console::Colour;

// One piece of text in one colour (or, with none, in whatever colour is in force), maybe ending
// its row.
struct TextRun {
  std::optional<Colour> colour;
  std::string_view text;
  bool lineEnd = false;
};

// One screen row: a few runs, only the last of which ends the row. Screens and articles are
// written in these; the binary keeps them in a page store, and a row is made again from it
// when it is drawn.
inline constexpr std::size_t kMaxRunsPerRow = 4;

struct Row {
  std::array<TextRun, kMaxRunsPerRow> runs{};
  std::size_t count = 0;
  console::RowSpeech speech{};  // how a screen reader hears it, where not as shown

  [[nodiscard]] constexpr std::span<const TextRun> view() const { return {runs.data(), count}; }

  // Row `index` of a store.
  static Row at(const PageTables& tables, std::size_t index);
};

// Rows 23 and 24 belong to the prompt bar and its line end, so a page never scrolls.
inline constexpr std::size_t kMaxPageRows = 22;

// One page of a store: its rows, in order.
struct Page {
  Listing<Row> rows;

  static Page at(const PageTables& tables, std::size_t index);
};

// Every page of a store, in the order it was given.
Listing<Page> pagesOf(const PageTables& tables);

// Each draws the cells on the screen and, beside them, how a screen reader hears each row. A
// page clears both first. Without `speech`, for what only looks at cells, it is not kept.
void drawRun(console::TextScreen& screen, const TextRun& run);
void drawRow(console::TextScreen& screen, console::ScreenSpeech& speech, const Row& row);
void drawPage(console::TextScreen& screen, console::ScreenSpeech& speech, const Page& page,
              std::optional<Colour> startColour = std::nullopt);
void drawPage(console::TextScreen& screen, const Page& page,
              std::optional<Colour> startColour = std::nullopt);
void drawFadeInLead(console::TextScreen& screen, console::ScreenSpeech& speech,
                    std::string_view text);
void drawParenNote(console::TextScreen& screen, std::string_view text);

}  // namespace nightjar::reader
