/*
 * Joins the fixed screens and the six articles into one compile-time store and hands it out as a
 * single reader::Issue. The contents are laid out first, tablesOf turns them into tables, and
 * theIssue picks the fixed pages out by number.
 */
#include "content/issue.h"

#include "content/article_1.h"
#include "content/article_2.h"
#include "content/article_3.h"
#include "content/article_4.h"
#include "content/article_5.h"
#include "content/article_6.h"
#include "content/articles.h"
#include "reader/page_store.h"
#include "screens/closing_screen.h"
#include "screens/menu_screen.h"
#include "screens/opening_screens.h"

namespace nightjar::content {
namespace {

// Pages 0 to 3 are the fixed screens, in this order; the articles' pages follow.
enum FixedPage : std::size_t { kDescriptionPage, kPoemPage, kMenuPage, kClosingPage };

// The four screens must come first and in FixedPage's order, because theIssue indexes the pages by
// those values; the articles' pages start at 4. Heading i goes with article i + 1.
constexpr auto kIssueContents =
    reader::contents(screens::kDescriptionScreen, screens::kPoemScreen, screens::kMenuScreen,
                     screens::kClosingScreen, reader::article(kArticleHeadings[0], kArticle1Pages),
                     reader::article(kArticleHeadings[1], kArticle2Pages),
                     reader::article(kArticleHeadings[2], kArticle3Pages),
                     reader::article(kArticleHeadings[3], kArticle4Pages),
                     reader::article(kArticleHeadings[4], kArticle5Pages),
                     reader::article(kArticleHeadings[5], kArticle6Pages));

}  // namespace

const reader::Issue& theIssue() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const reader::Issue issue = [] {
    const reader::PageTables& tables = reader::tablesOf<kIssueContents>();
    const reader::Listing<reader::Page> pages = reader::pagesOf(tables);
    return reader::Issue{pages[kDescriptionPage], pages[kPoemPage],    pages[kMenuPage],
                         screens::kQuitLine,      pages[kClosingPage], reader::articlesOf(tables)};
  }();
  return issue;
}

}  // namespace nightjar::content
