// Placeholder until the real opening screens land.
#include "screens/opening_screens.h"

#include "reader/fragments.h"

namespace nightjar::screens {
namespace {
// The empty first row puts the lead on the page's second row.
constexpr auto kDescriptionRows =
    reader::rows(reader::kEmptyRow, reader::fadeInLead("FiLE_iD.DiZ By: copperlynxE"));
constexpr reader::Page kDescription = reader::pageOf(kDescriptionRows);
// Starts with an empty row as the description does, so both leads sit at the same height.
constexpr auto kPoemRows =
    reader::rows(reader::kEmptyRow, reader::fadeInLead("Poem by Steelmagnet"));
constexpr reader::Page kPoem = reader::pageOf(kPoemRows);
}  // namespace
// Both functions return constants of static storage duration, so callers may hold on to the
// references.
const reader::Page& descriptionScreen() { return kDescription; }
const reader::Page& poemScreen() { return kPoem; }
}  // namespace nightjar::screens
