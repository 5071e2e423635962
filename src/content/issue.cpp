#include "content/issue.h"

#include "content/articles.h"
#include "screens/closing_screen.h"
#include "screens/menu_screen.h"
#include "screens/opening_screens.h"

namespace nightjar::content {
const reader::Issue& theIssue() {
  static const reader::Issue issue{screens::descriptionScreen(), screens::poemScreen(),
                                   screens::menuScreen(),        screens::kQuitLine,
                                   screens::closingScreen(),     kIssueArticles};
  return issue;
}

}  // namespace nightjar::content
