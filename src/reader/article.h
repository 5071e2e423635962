#pragma once

#include <span>
#include <string_view>

#include "reader/page.h"

namespace nightjar::reader {

// One article of the issue: what the menu shows of it and its pages, first to last.
struct Article {
  std::string_view key;  // "1" to "6"
  std::string_view menuTitle;
  std::string_view author;
  std::span<const Page> pages;
};

}  // namespace nightjar::reader
