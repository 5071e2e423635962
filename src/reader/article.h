#pragma once

#include <span>
#include <string_view>

#include "reader/page.h"

namespace nightjar::reader {

// One article of the issue: what the menu shows of it and its pages, first to last. The menu's
// entry and the key that chooses the article are made from these and nothing else.
struct Article {
  std::string_view key;        // one character (no lower-case letter): the menu key
  std::string_view menuTitle;  // the menu's spelling, which need not match the article's header
  std::string_view author;
  std::span<const Page> pages;
};

}  // namespace nightjar::reader
