#pragma once

#include <string_view>

#include "reader/page.h"

namespace nightjar::reader {

// What the menu shows of an article: the menu's entry and the key that chooses the article are
// made from these and nothing else.
struct ArticleHeading {
  std::string_view key;        // one character (no lower-case letter): the menu key
  std::string_view menuTitle;  // the menu's spelling, which need not match the article's header
  std::string_view author;
};

// One article of the issue as a store keeps it: its heading and its pages, first to last.
struct Article {
  std::string_view key;
  std::string_view menuTitle;
  std::string_view author;
  Listing<Page> pages;

  static Article at(const PageTables& tables, std::size_t index);
};

// Every article of a store, in the order it was given.
Listing<Article> articlesOf(const PageTables& tables);

}  // namespace nightjar::reader
