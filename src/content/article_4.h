#pragma once

// The editor fills in for a contributor whose piece missed the deadline; the menu still credits
// the contributor, the header names the editor.
#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace article4 {

using reader::kEmptyRow;
using reader::plainRow;

constexpr auto kPage1 = reader::rows(
    kEmptyRow, reader::kHeaderBlock<"quasar--hah!", "copperlynxE">, kEmptyRow,
    plainRow("         so quasar was supposed to write something for this issue, but"),
    plainRow(" the lazy bum didn't get his article in on time, so it gets bumped to"),
    plainRow(" the next issue. instead i'll tell you how the two of us dreamed up the"),
    plainRow(" name for our group: one night we were zapping aliens on his 386, and he"),
    plainRow(" yelled `zAP!` at every hit. we tacked on `produkshunz` to make it sound"),
    plainRow(" big and official, so zAP! produkshunz stands for two bored guys making"),
    plainRow(" stuff at 4am. wanna complain? then leave quasar a message on my bbs"),
    plainRow(" `the Roost`. hah!!"), kEmptyRow, kEditorSignature);

}  // namespace article4

// The article's pages, first to last.
inline constexpr auto kArticle4Pages = reader::pages(article4::kPage1);

}  // namespace nightjar::content
