#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "reader/fragments.h"

namespace nightjar::screens {
namespace menu {

using reader::operator""_cp437;
using reader::kEmptyRow;
using reader::makeRow;
using reader::plainRow;
using reader::TextRun;

// The banner: the name in tall outline letters under a double row of dots and sparkles, darkest
// at the top and brightest at the foot, with the editor's tag tucked into the baseline after the N.
constexpr std::string_view kBannerCap =
    "..:...°...:...:...°...:...:...°...:...:...°...:...:...°...:...:...°...:...:."_cp437;
constexpr std::string_view kBanner3 =
    R"( ___   __     __     _______    __   __    ______      __           ________)";
constexpr std::string_view kBanner4 =
    R"(|   \ |  |   (__)   /  _____\  |  | |  |  |_    _|    |  |         |   __  \)";
constexpr std::string_view kBanner5 =
    R"(|    \|  |    __   |  /   ___  |  |_|  |    |  |      |  |   ____  |  |_) /)";
constexpr std::string_view kBanner6 =
    R"(|  |\    |   |  |  |  |  |_  | |   _   |    |  |  __  |  |  / _  | |   __  <)";
constexpr std::string_view kBanner7 =
    R"(|  | \   |   |  |  |  \___|  | |  | |  |    |  | |  \_/  | | (_| | |  |  \  \)";
constexpr std::string_view kBanner8Left = R"(|__|  \__|)";
constexpr std::string_view kBannerTag = "cl!";
constexpr std::string_view kBanner8Right =
    R"(|__|   \_______/  |__| |__|    |__|  \_____/   \__,_| |__|   \/)";

// An original verse, laid out ragged the way a lyric sheet would be.
constexpr std::string_view kQuote1 =
    "`the radio is humming static, and the rain is falling sideways on the overpass,";
constexpr std::string_view kQuote2 =
    "   we wear our brothers' old sweaters and we never learned the second verse,";
constexpr std::string_view kQuote3 =
    " so we mumble through the chorus while the speakers buzz and the lights go dim,";
constexpr std::string_view kQuote4 =
    "  and nobody's listening but the feedback, and the feedback is all we've got,";
constexpr std::string_view kQuote5 =
    "     so turn it up and let it ring till the morning finds us, that's okay.`";
constexpr std::string_view kQuoteSource = "                              NEVERMIND. ";

// A screen reader hears the dots as nothing and the letters as the logo.
constexpr reader::Row logo(reader::Row row) {
  return reader::decoration(row, reader::kLogoName);
}

constexpr auto kBannerRows = reader::rows(
    reader::decoration(makeRow({TextRun{console::kDarkGrey, kBannerCap}})),
    reader::decoration(plainRow(kBannerCap)),
    reader::title(logo(makeRow({TextRun{console::kBlue, kBanner3}}))), logo(plainRow(kBanner4)),
    logo(makeRow({TextRun{console::kLightBlue, kBanner5}})), logo(plainRow(kBanner6)),
    logo(makeRow({TextRun{console::kBrightWhite, kBanner7}})),
    logo(makeRow({TextRun{console::kBrightWhite, kBanner8Left},
                  TextRun{console::kDarkGrey, kBannerTag},
                  TextRun{console::kBrightWhite, kBanner8Right}})),
    makeRow({TextRun{console::kLightGrey, reader::kEmptyText}}));

constexpr auto kVerseRows = reader::rows(
    kEmptyRow, plainRow(kQuote1), plainRow(kQuote2), plainRow(kQuote3), plainRow(kQuote4),
    plainRow(kQuote5), reader::parenNoteAfter(TextRun{std::nullopt, kQuoteSource}, "nirvana"));

}  // namespace menu

// The table of contents around its entries, which the issue makes from the articles' headings:
// the banner and the blank row under it above them, the quotation and its footer below.
inline constexpr auto kMenuBannerRows = menu::kBannerRows;
inline constexpr auto kMenuVerseRows = menu::kVerseRows;

// Drawn by the flow at row 23 as a fade-in lead under the menu.
inline constexpr std::string_view kQuitLine = "Press Q to quit.";

}  // namespace nightjar::screens
