#pragma once

#include "reader/page.h"

namespace nightjar::screens {

// The description, as its FILE_ID.DIZ would present it.
const reader::Page& descriptionScreen();
// The short poem shown before the menu.
const reader::Page& poemScreen();

}  // namespace nightjar::screens
