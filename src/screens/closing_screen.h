#pragma once

#include "reader/page.h"

namespace nightjar::screens {

// The last screen: shown on Q, left on display when the program ends.
const reader::Page& closingScreen();

}  // namespace nightjar::screens
