#pragma once

#include <array>

#include "content/shared_rows.h"
#include "reader/article.h"

// What the menu shows of each of the six articles: its key, the menu's spelling of its
// title, its author. This is the only place those are written; the menu's entries and the keys
// it takes are made from them, and the issue pairs them with the pages each article's own file
// holds.
namespace nightjar::content {

// In the order the menu lists them.
inline constexpr std::array<reader::ArticleHeading, 6> kArticleHeadings = {{
    {"1", "intro. to nightjar", kEditor},
    {"2", "intahvyoo with cl", kEditor},
    {"3", "chaos in america", "steelmagnet"},
    {"4", "zAP! produkshunz", "Quasar"},
    {"5", "blarney!", kEditor},
    {"6", "first `impressions`", "wombat"},
}};

}  // namespace nightjar::content
