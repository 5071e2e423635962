#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "console/screen_speech.h"
#include "console/text_screen.h"

// The issue as the binary keeps it: every text in one block of characters, and rows, runs, pages
// and articles as small tables of offsets and counts into each other. No entry holds a pointer,
// so the loader has nothing to relocate in them and they stay in read-only pages that are only
// read in when a screen is drawn. page_store.h builds the tables when the program is compiled.
namespace nightjar::reader {

// A text: where it starts in the block of characters, and how long it is.
struct StoredText {
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};

// The colour of a run that keeps whatever colour is in force.
inline constexpr std::uint8_t kNoColour = 0xFF;

struct StoredRun {
  StoredText text;
  std::uint8_t colour = kNoColour;
  bool lineEnd = false;
};

struct StoredRow {
  std::uint16_t firstRun = 0;
  std::uint8_t runCount = 0;
  console::RowSpeech::Kind speechKind = console::RowSpeech::Kind::AsShown;
  bool heading = false;
  StoredText speech;
};

struct StoredPage {
  std::uint16_t firstRow = 0;
  std::uint8_t rowCount = 0;
};

struct StoredArticle {
  StoredText key;
  StoredText menuTitle;
  StoredText author;
  std::uint16_t firstPage = 0;
  std::uint8_t pageCount = 0;
};

// One store's tables as the reader reads them.
struct PageTables {
  std::string_view chars;
  std::span<const StoredRun> runs;
  std::span<const StoredRow> rows;
  std::span<const StoredPage> pages;
  std::span<const StoredArticle> articles;

  [[nodiscard]] std::string_view text(StoredText t) const {
    return chars.substr(t.offset, t.length);
  }
};

// Entries first..first+count-1 of one of the tables, each read as a View (a Row, a Page or an
// Article, each with a static at(tables, index)) when it is reached.
template <typename View>
class Listing {
 public:
  class Iterator {
   public:
    using value_type = View;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const PageTables* tables, std::size_t index) : tables_(tables), index_(index) {}
    View operator*() const { return View::at(*tables_, index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const PageTables* tables_ = nullptr;
    std::size_t index_ = 0;
  };

  Listing() = default;
  Listing(const PageTables& tables, std::size_t first, std::size_t count)
      : tables_(&tables), first_(first), count_(count) {}

  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  View operator[](std::size_t i) const { return View::at(*tables_, first_ + i); }
  View front() const { return (*this)[0]; }
  View back() const { return (*this)[count_ - 1]; }
  [[nodiscard]] Iterator begin() const { return {tables_, first_}; }
  [[nodiscard]] Iterator end() const { return {tables_, first_ + count_}; }
  // The first n entries alone.
  [[nodiscard]] Listing first(std::size_t n) const {
    return n < count_ ? Listing(*tables_, first_, n) : *this;
  }

 private:
  const PageTables* tables_ = nullptr;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace nightjar::reader
