// Placeholder until the real closing screen lands.
#include "screens/closing_screen.h"

#include "reader/fragments.h"

namespace nightjar::screens {
namespace {
constexpr auto kRows = reader::rows(
    reader::fadeInLead("Some closing thawts from us at NiGHTJaR:"),
    reader::makeRow({reader::TextRun{console::kDarkGrey, "---"}}),
    reader::makeRow({reader::TextRun{console::kLightGrey, " `...`"}}),
    reader::plainRow(" `...`"), reader::plainRow("          -copperlynxE"),
    reader::makeRow({reader::TextRun{console::kDarkGrey, "---"}}),
    reader::fadeInLead("See ya next issue, buh-bye! Latah! ;);)"));
constexpr reader::Page kClosing = reader::pageOf(kRows);
}  // namespace
const reader::Page& closingScreen() { return kClosing; }
}  // namespace nightjar::screens
