/*
 * Builds the closing page as a compile-time constant and hands out a reference to it.
 */
#include "screens/closing_screen.h"

#include <string_view>

#include "reader/fragments.h"

namespace nightjar::screens {
namespace {

using reader::makeRow;
using reader::plainRow;
using reader::TextRun;

// One stored rule above and below the quotation.
constexpr std::string_view kRule = "---";

// The rule above the quotation is dark grey, so the quotation's first row names light grey itself;
// the plain rows after it pass no colour. The quotation is broken by hand after "sewing", and its
// closing backtick is on the second row.
constexpr auto kRows = reader::rows(
    reader::fadeInLead("Some closing thawts from us at NiGHTJaR:"),
    reader::decoration(makeRow({TextRun{console::kDarkGrey, kRule}})),
    makeRow(
        {TextRun{console::kLightGrey,
                 " `i tried to hack the gibson once, but it turned out to be my mama's sewing"}}),
    plainRow(" machine. now the curtains are encrypted and nobody can open them. later!`"),
    plainRow("          -copperlynxE"),
    reader::decoration(makeRow({TextRun{console::kDarkGrey, kRule}})),
    reader::fadeInLead("See ya next issue, buh-bye! Latah! ;);)"));

constexpr reader::Page kClosing = reader::pageOf(kRows);

}  // namespace

const reader::Page& closingScreen() {
  return kClosing;
}

}  // namespace nightjar::screens
