#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "reader/cp437_literal.h"
#include "reader/page.h"
#include "reader/page_store.h"

// The building blocks every screen and article is written in, all usable at compile time so the
// whole issue becomes one page store (page_store.h) when the program is compiled.
namespace nightjar::reader {

inline constexpr std::string_view kEmptyText{};

constexpr Row makeRow(std::initializer_list<TextRun> runs) {
  Row row;
  for (const TextRun& r : runs) row.runs[row.count++] = r;
  row.runs[row.count - 1].lineEnd = true;
  return row;
}

// A row written in the colour in force: what every article row is.
constexpr Row plainRow(std::string_view text) {
  return makeRow({TextRun{std::nullopt, text}});
}

// A row that is only decoration: a screen reader hears its name instead, once for a block of
// rows with the same name, or nothing at all for a rule or a row of dots (no name).
constexpr Row decoration(Row row, std::string_view name = {}) {
  row.speech = {console::RowSpeech::Kind::Decoration, name};
  return row;
}

// The name a screen reader hears for the NiGHTJaR logo, in whichever lettering a screen draws it.
inline constexpr std::string_view kLogoName = "NiGHTJaR logo";

// A row whose words sit in decoration: a screen reader hears the words alone.
constexpr Row spokenAs(Row row, std::string_view words) {
  row.speech = {console::RowSpeech::Kind::Words, words};
  return row;
}

// A screen's title row: a screen reader can jump to it as a heading.
constexpr Row title(Row row) {
  row.speech.heading = true;
  return row;
}

// A bare line end that leaves the colour in force alone.
inline constexpr Row kEmptyRow = plainRow(kEmptyText);

// A heading whose first three characters fade in (dark grey, green, light green), the rest light
// grey. After it colour 7 is in force.
constexpr Row fadeInLead(std::string_view text) {
  return makeRow({TextRun{console::kDarkGrey, text.substr(0, 1)},
                  TextRun{console::kGreen, text.substr(1, 1)},
                  TextRun{console::kLightGreen, text.substr(2, 1)},
                  TextRun{console::kLightGrey, text.substr(3)}});
}

inline constexpr std::string_view kNoteOpen = "(";
inline constexpr std::string_view kNoteClose = ")";

// "(" green, the note light green, ")" green; optionally after a lead run on the same row.
constexpr Row parenNote(std::string_view note) {
  return makeRow({TextRun{console::kGreen, kNoteOpen}, TextRun{console::kLightGreen, note},
                  TextRun{console::kGreen, kNoteClose}});
}
constexpr Row parenNoteAfter(TextRun lead, std::string_view note) {
  return makeRow({lead, TextRun{console::kGreen, kNoteOpen}, TextRun{console::kLightGreen, note},
                  TextRun{console::kGreen, kNoteClose}});
}

namespace detail {

// The texts an article's header makes of its title and author. They are kept in these constants
// only so that the rows can point at them while the store is built; it is the page store that
// keeps each distinct text once (page_store.h), so an author's row is stored once however many
// articles show it.
template <FixedString Title, FixedString Author>
struct HeaderTexts {
  static constexpr std::size_t kFrameWidth = 2 + (Title.size() + 5) + 1;
  static constexpr auto frame = [] {
    std::array<char, kFrameWidth> f{};
    f[0] = ' ';
    f[1] = '[';
    for (std::size_t i = 2; i + 1 < kFrameWidth; ++i) f[i] = '%';
    f[kFrameWidth - 1] = ']';
    return f;
  }();
  static constexpr auto title = concatText(" title: ", Title);
  static constexpr auto author = concatText(" author: ", Author);
};

}  // namespace detail

// An article's four header rows: a frame of "%" exactly as wide as the title row, the author,
// the title (the page's heading) and the same frame again (heard as nothing: it is a rule).
template <FixedString Title, FixedString Author>
inline constexpr std::array<Row, 4> kHeaderBlock = [] {
  using T = detail::HeaderTexts<Title, Author>;
  const std::string_view frame{T::frame.data(), T::frame.size()};
  const std::string_view title{T::title.data(), T::title.size()};
  const std::string_view author{T::author.data(), T::author.size()};
  return std::array<Row, 4>{decoration(plainRow(frame)), plainRow(author),
                            reader::title(plainRow(title)), decoration(plainRow(frame))};
}();

namespace detail {
constexpr std::size_t rowCount(const Row&) {
  return 1;
}
template <std::size_t N>
constexpr std::size_t rowCount(const std::array<Row, N>&) {
  return N;
}
template <std::size_t N>
constexpr void append(std::array<Row, N>& out, std::size_t& at, const Row& row) {
  out[at++] = row;
}
template <std::size_t N, std::size_t M>
constexpr void append(std::array<Row, N>& out, std::size_t& at, const std::array<Row, M>& rows) {
  for (const Row& r : rows) out[at++] = r;
}
}  // namespace detail

// The rows of a page (or of a block of rows used on several pages), in order; each item is a Row
// or an array of rows.
template <typename... Items>
constexpr auto rows(const Items&... items) {
  constexpr std::size_t kCount = (std::size_t{0} + ... + detail::rowCount(Items{}));
  std::array<Row, kCount> out{};
  std::size_t at = 0;
  (detail::append(out, at, items), ...);
  return out;
}
}  // namespace nightjar::reader
