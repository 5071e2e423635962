#pragma once

#include <string_view>

#include "reader/fragments.h"

namespace nightjar::screens {
namespace closing {

using reader::makeRow;
using reader::plainRow;
using reader::TextRun;

// One stored rule above and below the quotation.
constexpr std::string_view kRule = "---";

constexpr auto kRows = reader::rows(
    reader::title(reader::fadeInLead("Some closing thawts from us at NiGHTJaR:")),
    reader::decoration(makeRow({TextRun{console::kDarkGrey, kRule}})),
    makeRow(
        {TextRun{console::kLightGrey,
                 " `i tried to hack the gibson once, but it turned out to be my mama's sewing"}}),
    plainRow(" machine. now the curtains are encrypted and nobody can open them. later!`"),
    plainRow("          -copperlynxE"),
    reader::decoration(makeRow({TextRun{console::kDarkGrey, kRule}})),
    reader::fadeInLead("See ya next issue, buh-bye! Latah! ;);)"));

}  // namespace closing

// The last screen: shown on Q, left on display when the program ends.
inline constexpr auto kClosingScreen = reader::pageOf(closing::kRows);

}  // namespace nightjar::screens
