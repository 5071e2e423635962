#pragma once

#include <array>

#include "content/shared_rows.h"
#include "reader/article.h"

// The issue's six articles: what the menu shows of each (its key, the menu's spelling of its
// title, its author) and its pages, which each article's own file holds. This is the only place
// those are written; the menu's entries and the keys it takes are made from them.
namespace nightjar::content {

extern const reader::Page kArticle1Pages[2];
extern const reader::Page kArticle2Pages[4];
extern const reader::Page kArticle3Pages[6];
extern const reader::Page kArticle4Pages[1];
extern const reader::Page kArticle5Pages[4];
extern const reader::Page kArticle6Pages[3];

inline constexpr reader::Article kArticle1{"1", "intro. to nightjar", kEditor, kArticle1Pages};
inline constexpr reader::Article kArticle2{"2", "intahvyoo with cl", kEditor, kArticle2Pages};
inline constexpr reader::Article kArticle3{"3", "chaos in america", "steelmagnet", kArticle3Pages};
inline constexpr reader::Article kArticle4{"4", "zAP! produkshunz", "Quasar", kArticle4Pages};
inline constexpr reader::Article kArticle5{"5", "blarney!", kEditor, kArticle5Pages};
inline constexpr reader::Article kArticle6{"6", "first `impressions`", "wombat", kArticle6Pages};

// In the order the menu lists them.
inline constexpr std::array<const reader::Article*, 6> kIssueArticles = {
    &kArticle1, &kArticle2, &kArticle3, &kArticle4, &kArticle5, &kArticle6};

}  // namespace nightjar::content
