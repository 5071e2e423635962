// Placeholder until the article's real text lands.
#include "content/articles.h"
#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace {

using reader::kEmptyRow;
using reader::plainRow;

constexpr auto kPage1 = reader::rows(kEmptyRow, reader::kHeaderBlock<"interview with cl", "copperlynxE">, kEmptyRow,
                                     plainRow("        (this article is still being typed in)"));
constexpr reader::Page kPages[] = {reader::pageOf(kPage1)};

}  // namespace

// The title here is a string apart from the one in the page header, which reads "interview with
// cl"; a change to one does not reach the other.
constexpr reader::Article kArticle2{"2", "intahvyoo with cl", "copperlynxE", kPages};

}  // namespace nightjar::content
