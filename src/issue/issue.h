#pragma once

#include "reader/flow.h"

// The one place where the issue is put together: the screens and the articles meet here, and
// nowhere else, in one page store compiled into the binary.
namespace nightjar::issue {

// The whole issue as the flow shows it: opening screens, menu, six articles, closing screen.
const reader::Issue& theIssue();

}  // namespace nightjar::issue
