#include "content/issue.h"

#include <array>

#include "content/articles.h"
#include "screens/closing_screen.h"
#include "screens/menu_screen.h"
#include "screens/opening_screens.h"

namespace nightjar::content {
namespace {

constexpr std::array<const reader::Article*, 6> kArticles = {&kArticle1, &kArticle2, &kArticle3,
                                                             &kArticle4, &kArticle5, &kArticle6};

}  // namespace

const reader::Issue& theIssue() {
  static const reader::Issue issue{screens::descriptionScreen(), screens::poemScreen(),
                                   screens::menuScreen(),        screens::kQuitLine,
                                   screens::closingScreen(),     kArticles};
  return issue;
}

}  // namespace nightjar::content
