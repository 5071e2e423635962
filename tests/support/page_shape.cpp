/*
 * Compares an article's stored pages with a table of expected row shapes, so that a test can pin
 * the layout without quoting each line. expectArticleShape pairs pages and rows by position and
 * passes each pair to checkRow, which tests width, trailing space and glyphs for ordinary rows
 * before the rule of the row's kind. Notes take a path of their own because they are made of
 * coloured runs.
 */
#include "support/page_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "reader/fragments.h"

namespace nightjar::testing {

std::string_view dayLabelText(int day) {
  // Built on the first call and kept for the life of the program, so the returned views stay
  // valid. Day 7 gives "DAY 07:".
  static std::array<std::string, 100> labels = [] {
    std::array<std::string, 100> out;
    for (int d = 0; d < 100; ++d) {
      out[static_cast<std::size_t>(d)] = "DAY " + std::string(1, static_cast<char>('0' + d / 10)) +
                                         static_cast<char>('0' + d % 10) + ":";
    }
    return out;
  }();
  // at() throws for a day outside 0 to 99; a negative day becomes a huge index in the cast and
  // throws too.
  return labels.at(static_cast<std::size_t>(day));
}

namespace {

// Seven bytes, as wide as a label such as "DAY 07:". With the two spaces after either, text starts
// in column 10, which is also where a DayMore row begins after nine spaces.
constexpr std::string_view kRule = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

std::string where(const reader::Article& a, std::size_t page, std::size_t row) {
  return "article " + std::string(a.key) + ", page " + std::to_string(page + 1) + ", row " +
         std::to_string(row + 1);
}

bool startsWithTextAfter(std::string_view text, std::string_view prefix) {
  // The prefix must be the whole indentation: a row with nine spaces fails Paragraph8 and passes
  // Paragraph9. The size test comes first so that the character after the prefix exists.
  return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix &&
         text[prefix.size()] != ' ';
}

// The one plain run of an ordinary article row, or why it is not one.
std::string_view plainText(const reader::Row& row, std::string& problem) {
  if (row.count != 1 || row.runs[0].colour.has_value() || !row.runs[0].lineEnd) {
    // The reason goes through `problem` because an empty text is a valid result for an empty row.
    problem = "is not a single uncoloured run with a line end";
    return {};
  }
  return row.runs[0].text;
}

void checkRow(const reader::Row& row, const RowShape& want, std::string_view allowedGlyphs,
              const std::string& at) {
  SCOPED_TRACE(at);
  if (want.kind == RowKind::Note) {
    // The expected note is built by the same fragment the pages use, so its runs are compared in
    // full, colours and line ends included.
    const reader::Row expected = reader::parenNote(want.text);
    ASSERT_EQ(row.count, expected.count) << "a note is \"(\", its text and \")\"";
    for (std::size_t i = 0; i < row.count; ++i) {
      EXPECT_EQ(row.runs[i].colour, expected.runs[i].colour) << "run " << i;
      EXPECT_EQ(row.runs[i].text, expected.runs[i].text) << "run " << i;
      EXPECT_EQ(row.runs[i].lineEnd, expected.runs[i].lineEnd) << "run " << i;
    }
    return;
  }
  std::string problem;
  const std::string_view text = plainText(row, problem);
  // A failed assertion leaves only checkRow, so the caller goes on to the next row.
  ASSERT_TRUE(problem.empty()) << problem;
  EXPECT_EQ(static_cast<int>(text.size()), want.width) << "width of \"" << text << "\"";
  // A trailing space is checked both ways, since it cannot be seen on the screen: an unexpected
  // one fails, and so does a missing one.
  if (!text.empty() && text.back() == ' ') {
    EXPECT_TRUE(want.endsInSpace) << "ends in a space: \"" << text << "\"";
  } else {
    EXPECT_FALSE(want.endsInSpace) << "should end in a space: \"" << text << "\"";
  }
  for (char ch : text) {
    // char may be signed, in which case 0xC4 would be negative and the range test and the hex
    // output would go wrong.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b <= 0x7E) continue;
    EXPECT_NE(allowedGlyphs.find(ch), std::string_view::npos)
        << "byte 0x" << std::hex << int{b} << " in \"" << text << "\"";
  }
  switch (want.kind) {
    case RowKind::Empty:
      EXPECT_TRUE(text.empty());
      // The speech is compared as well, because a row with no text can still have something else
      // to be read aloud.
      EXPECT_TRUE(row.count == 1 && !row.runs[0].colour && row.speech == reader::kEmptyRow.speech)
          << "not the empty row, which keeps the colour in force";
      break;
    case RowKind::Exact:
      EXPECT_EQ(text, want.text);
      break;
    case RowKind::Paragraph8:
      EXPECT_TRUE(startsWithTextAfter(text, "        ")) << "\"" << text << "\"";
      break;
    case RowKind::Paragraph9:
      EXPECT_TRUE(startsWithTextAfter(text, "         ")) << "\"" << text << "\"";
      break;
    case RowKind::More:
      EXPECT_TRUE(startsWithTextAfter(text, " ")) << "\"" << text << "\"";
      break;
    case RowKind::Turn:
      EXPECT_TRUE(startsWithTextAfter(text, " cl> ")) << "\"" << text << "\"";
      break;
    case RowKind::TurnMore:
      EXPECT_TRUE(startsWithTextAfter(text, "   + ")) << "\"" << text << "\"";
      break;
    case RowKind::Column1:
      EXPECT_TRUE(!text.empty() && text[0] != ' ') << "\"" << text << "\"";
      break;
    case RowKind::Indented:
      EXPECT_TRUE(startsWithTextAfter(text, want.text)) << "\"" << text << "\"";
      break;
    case RowKind::DayLabel:
      EXPECT_TRUE(startsWithTextAfter(text, std::string(want.text) + "  ")) << "\"" << text << "\"";
      break;
    case RowKind::DayRule:
      EXPECT_TRUE(startsWithTextAfter(text, std::string(kRule) + "  ")) << "\"" << text << "\"";
      break;
    case RowKind::DayMore:
      EXPECT_TRUE(startsWithTextAfter(text, "         ")) << "\"" << text << "\"";
      break;
    case RowKind::Art:
      // Art is free beyond the checks above; a given text only pins how the row begins.
      if (!want.text.empty()) {
        EXPECT_EQ(text.substr(0, want.text.size()), want.text);
      }
      break;
    // Already handled by the early return; listed so that the switch names this kind too.
    case RowKind::Note:
      break;
  }
}

}  // namespace

void expectArticleShape(const reader::Article& article, std::span<const PageShape> shape,
                        std::string_view allowedGlyphs) {
  ASSERT_EQ(article.pages.size(), shape.size()) << "pages of article " << article.key;
  for (std::size_t p = 0; p < shape.size(); ++p) {
    const auto& rows = article.pages[p].rows;
    const auto& want = shape[p].rows;
    EXPECT_EQ(rows.size(), want.size()) << "rows on article " << article.key << ", page " << p + 1;
    // A wrong row count is reported but does not stop the page: the rows both sides have are still
    // compared, and the smaller size keeps the index in range.
    for (std::size_t r = 0; r < std::min(rows.size(), want.size()); ++r) {
      checkRow(rows[r], want[r], allowedGlyphs, where(article, p, r));
    }
  }
}

}  // namespace nightjar::testing
