// Article 5 as its layout is meant to be: four pages of the editor's piece, the story cut off,
// then the contact rows and the signature with its two group tags.
#include <gtest/gtest.h>

#include <vector>

#include "issue/issue.h"
#include "support/page_shape.h"

namespace nightjar::testing {
namespace {

constexpr std::string_view kFrame = " [%%%%%%%%%%%%%%%%%%%%%%%%%]";
// Indent of the address row; its length is also used below to cut the address out.
constexpr std::string_view kEightSpaces = "        ";
constexpr std::string_view kNineSpaces = "         ";

// The first width becomes the opening row and the others its continuation rows: {73, 75, 73, 26}
// gives para8(73), more(75), more(73) and more(26).
std::vector<RowShape> paragraph8(std::initializer_list<int> widths) {
  std::vector<RowShape> out;
  for (int w : widths) out.push_back(out.empty() ? para8(w) : more(w));
  return out;
}

// For a page that opens in the middle of a paragraph, where no row may count as an opening one.
std::vector<RowShape> continued(std::initializer_list<int> widths) {
  std::vector<RowShape> out;
  for (int w : widths) out.push_back(more(w));
  return out;
}

// Joins the blocks in the order given and adds no blank rows between them, so each empty() has to
// be listed.
PageShape pageFrom(std::initializer_list<std::vector<RowShape>> blocks) {
  PageShape page;
  for (const auto& b : blocks) page.rows.insert(page.rows.end(), b.begin(), b.end());
  return page;
}

TEST(ArticleShape, Article5) {
  const reader::Article article = issue::theIssue().articles[4];

  const std::vector<PageShape> pages = {
      pageFrom({{empty(), exact(kFrame), exact(" author: copperlynxE"),
                 exact(" title: fluxus `application`"), exact(kFrame), empty()},
                paragraph8({75, 77, 72, 76, 73, 72, 73, 71, 75, 61}),
                paragraph8({73, 75, 73, 26}),
                {empty(), para8(74)}}),
      pageFrom({{empty()},
                continued({77, 74, 71, 75, 74, 5}),
                {empty()},
                paragraph8({69, 71, 77, 76, 69}),
                paragraph8({72, 76, 73, 74, 71, 77, 74, 75, 77})}),
      pageFrom({{empty()},
                continued({77, 62}),
                {empty()},
                paragraph8({71, 69, 76, 72, 72, 65}),
                paragraph8({75, 71, 73, 69, 77, 75, 73, 75, 73, 74, 54}),
                {empty()}}),
      pageFrom({{empty()},
                paragraph8({76, 77, 75, 62}),
                {indented(kEightSpaces, 38)},
                continued({77, 39}),
                {empty(), more(64), indented(kNineSpaces, 58), empty(), exact(" later.."),
                 exact("                copperlynxE"), exact("                [GRiT\xB3zAP!]"),
                 empty(), note("this text originally submitted for FLuXuS emag")}}),
  };
  expectArticleShape(article, pages, "\xB3");

  // The address row is the one row a reader copies by hand: one whole address at a reserved
  // domain and nothing else.
  ASSERT_EQ(article.pages.size(), 4u);
  const auto& rows = article.pages[3].rows;
  ASSERT_GE(rows.size(), 6u);
  const std::string_view address = rows[5].runs[0].text.substr(kEightSpaces.size());
  EXPECT_EQ(address.size(), 30u);
  EXPECT_EQ(address.find(' '), std::string_view::npos) << address;
  const bool reserved = address.ends_with("@example.com") || address.ends_with("@example.org");
  EXPECT_TRUE(reserved) << address;
}

}  // namespace
}  // namespace nightjar::testing
