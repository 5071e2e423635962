/*
 * Joins the fixed screens and the six articles into one compile-time value, then wraps it at run
 * time in the single object the flow reads. The menu is generated from the same headings that are
 * paired with the articles' pages.
 */
#include "issue/issue.h"

#include "content/article_1.h"
#include "content/article_2.h"
#include "content/article_3.h"
#include "content/article_4.h"
#include "content/article_5.h"
#include "content/article_6.h"
#include "issue/menu.h"
#include "reader/page_store.h"
#include "screens/closing_screen.h"
#include "screens/menu_screen.h"
#include "screens/opening_screens.h"

namespace nightjar::issue {
namespace {

// Pages 0 to 3 are the fixed screens, in this order; the articles' pages follow.
enum FixedPage : std::size_t { kDescriptionPage, kPoemPage, kMenuPage, kClosingPage };

// The first four arguments must keep the order of FixedPage, whose values index the pages below.
// Headings count from zero: kArticleHeadings[3], key "4", goes with kArticle4Pages.
constexpr auto kIssueContents = reader::contents(
    screens::kDescriptionScreen, screens::kPoemScreen, kMenuOf<kArticleHeadings>,
    screens::kClosingScreen, reader::article(kArticleHeadings[0], content::kArticle1Pages),
    reader::article(kArticleHeadings[1], content::kArticle2Pages),
    reader::article(kArticleHeadings[2], content::kArticle3Pages),
    reader::article(kArticleHeadings[3], content::kArticle4Pages),
    reader::article(kArticleHeadings[4], content::kArticle5Pages),
    reader::article(kArticleHeadings[5], content::kArticle6Pages));

}  // namespace

const reader::Issue& theIssue() {
  // Built on the first call, once even if threads race; later calls return the same object.
  static const reader::Issue issue = [] {
    const reader::PageTables& tables = reader::tablesOf<kIssueContents>();
    const reader::Listing<reader::Page> pages = reader::pagesOf(tables);
    return reader::Issue{
        pages[kDescriptionPage], pages[kPoemPage],    pages[kMenuPage],          kFirstEntryRow,
        screens::kQuitLine,      pages[kClosingPage], reader::articlesOf(tables)};
  }();
  return issue;
}

}  // namespace nightjar::issue
