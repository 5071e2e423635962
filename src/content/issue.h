#pragma once

#include "reader/flow.h"

namespace nightjar::content {

// The whole issue as the flow shows it: opening screens, menu, six articles, closing screen.
const reader::Issue& theIssue();

}  // namespace nightjar::content
