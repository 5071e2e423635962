// Placeholder until the real menu lands.
#include "screens/menu_screen.h"

#include "reader/fragments.h"

namespace nightjar::screens {
namespace {
using reader::plainRow;
// The entries are typed out at full width, so a changed title or author needs its dots recounted:
// in entry 1, 18 title characters, 7 dots and 11 author characters fill the 36 columns between the
// separators.
constexpr auto kRows = reader::rows(
    plainRow("NiGHTJaR"), reader::kEmptyRow,
    plainRow("   . ..,o%#&S$::[ 1 - intro. to nightjar.......copperlynxE - 1 ]::$S&#%o,.. ."),
    plainRow("   . ..,o%#&S$::[ 2 - intahvyoo with cl........copperlynxE - 2 ]::$S&#%o,.. ."),
    plainRow("   . ..,o%#&S$::[ 3 - chaos in america.........steelmagnet - 3 ]::$S&#%o,.. ."),
    plainRow("   . ..,o%#&S$::[ 4 - zAP! produkshunz..............Quasar - 4 ]::$S&#%o,.. ."),
    plainRow("   . ..,o%#&S$::[ 5 - blarney!.................copperlynxE - 5 ]::$S&#%o,.. ."),
    plainRow("   . ..,o%#&S$::[ 6 - first `impressions`...........wombat - 6 ]::$S&#%o,.. ."));
constexpr reader::Page kMenu = reader::pageOf(kRows);
}  // namespace
// The page has static storage duration, so the reference stays valid for the whole run.
const reader::Page& menuScreen() { return kMenu; }
}  // namespace nightjar::screens
