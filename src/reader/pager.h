#pragma once

#include "reader/article.h"
#include "reader/prompts.h"

namespace nightjar::reader {

// Shows an article page by page: a continue bar under every page but the last, the enter bar
// under the last. Returns when the reader answers N or leaves the last page.
void runArticle(Prompts& prompts, const Article& article);

}  // namespace nightjar::reader
