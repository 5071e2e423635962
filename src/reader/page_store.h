#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/article.h"
#include "reader/page.h"
#include "reader/page_tables.h"

// Screens and articles as they are written, and the page store they become when the program is
// compiled: one block of characters holding each distinct text once, and the tables of
// page_tables.h, sized to fit exactly.
namespace nightjar::reader {

// Written contents, before they are stored: all their rows in order, how many rows each page
// takes, and each article's heading and pages.
template <std::size_t RowCount, std::size_t PageCount, std::size_t ArticleCount>
struct Contents {
  std::array<Row, RowCount> rows{};
  std::array<std::size_t, PageCount> pageRows{};
  std::array<ArticleHeading, ArticleCount> headings{};
  std::array<std::size_t, ArticleCount> firstPage{};
  std::array<std::size_t, ArticleCount> pageCount{};
};

// One page of rows.
template <std::size_t N>
constexpr Contents<N, 1, 0> pageOf(const std::array<Row, N>& rows) {
  static_assert(N <= kMaxPageRows, "a page holds at most 22 rows");
  Contents<N, 1, 0> out;
  out.rows = rows;
  out.pageRows[0] = N;
  return out;
}

// Contents one after the other: all their pages in order, and all their articles.
template <std::size_t... R, std::size_t... P, std::size_t... A>
constexpr auto contents(const Contents<R, P, A>&... parts) {
  Contents<(std::size_t{0} + ... + R), (std::size_t{0} + ... + P), (std::size_t{0} + ... + A)> out;
  std::size_t row = 0;
  std::size_t page = 0;
  std::size_t article = 0;
  auto add = [&](const auto& part) {
    for (const Row& r : part.rows) out.rows[row++] = r;
    for (std::size_t i = 0; i < part.headings.size(); ++i, ++article) {
      out.headings[article] = part.headings[i];
      out.firstPage[article] = page + part.firstPage[i];
      out.pageCount[article] = part.pageCount[i];
    }
    for (std::size_t rowsOfPage : part.pageRows) out.pageRows[page++] = rowsOfPage;
  };
  (add(parts), ...);
  return out;
}

// Pages, each given as its rows.
template <std::size_t... N>
constexpr auto pages(const std::array<Row, N>&... pageRows) {
  return contents(pageOf(pageRows)...);
}

// An article: its heading and its pages.
template <std::size_t R, std::size_t P>
constexpr Contents<R, P, 1> article(const ArticleHeading& heading, const Contents<R, P, 0>& pages) {
  static_assert(P > 0, "an article has at least one page");
  Contents<R, P, 1> out;
  out.rows = pages.rows;
  out.pageRows = pages.pageRows;
  out.headings[0] = heading;
  out.pageCount[0] = P;
  return out;
}

struct StoreSizes {
  std::size_t chars = 0;
  std::size_t runs = 0;
  std::size_t rows = 0;
  std::size_t pages = 0;
  std::size_t articles = 0;
};

template <StoreSizes S>
struct PageStore {
  std::array<char, S.chars> chars{};
  std::array<StoredRun, S.runs> runs{};
  std::array<StoredRow, S.rows> rows{};
  std::array<StoredPage, S.pages> pages{};
  std::array<StoredArticle, S.articles> articles{};
};

namespace detail {

// The most a store of these contents can need: every text stored apart.
template <std::size_t R, std::size_t P, std::size_t A>
constexpr StoreSizes mostFor(const Contents<R, P, A>& c) {
  StoreSizes most{0, 0, R, P, A};
  for (const Row& row : c.rows) {
    for (const TextRun& run : row.view()) most.chars += run.text.size();
    most.chars += row.speech.words.size();
    most.runs += row.count;
  }
  for (const ArticleHeading& h : c.headings) {
    most.chars += h.key.size() + h.menuTitle.size() + h.author.size();
  }
  return most;
}

// A store of at most Most being filled, and how much of it is used. Each text is looked up
// among those stored so far (by a hash of its characters) and stored only if it is new.
template <StoreSizes Most>
struct StoreBuilder {
  static constexpr std::size_t kMostTexts = Most.runs + Most.rows + 3 * Most.articles;
  static constexpr std::size_t kBuckets = 1024;

  PageStore<Most> store;
  StoreSizes used;
  std::array<StoredText, kMostTexts> texts{};
  std::array<std::size_t, kMostTexts> nextInBucket{};  // index + 1 of the next, 0 for none
  std::array<std::size_t, kBuckets> bucketHead{};      // index + 1 of the first, 0 for none
  std::size_t textCount = 0;

  constexpr std::string_view stored(StoredText t) const {
    return {store.chars.data() + t.offset, t.length};
  }

  constexpr StoredText put(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    std::size_t& head = bucketHead[hash % kBuckets];
    for (std::size_t i = head; i != 0; i = nextInBucket[i - 1]) {
      if (stored(texts[i - 1]) == text) return texts[i - 1];
    }
    if (used.chars + text.size() > 0xFFFF) throw "a page store holds at most 64 KiB of text";
    const StoredText t{static_cast<std::uint16_t>(used.chars),
                       static_cast<std::uint16_t>(text.size())};
    for (char c : text) store.chars[used.chars++] = c;
    texts[textCount] = t;
    nextInBucket[textCount] = head;
    head = ++textCount;
    return t;
  }

  template <std::size_t R, std::size_t P, std::size_t A>
  constexpr void add(const Contents<R, P, A>& c) {
    if (Most.runs > 0xFFFF) throw "a page store holds at most 65535 runs";
    for (const Row& row : c.rows) {
      StoredRow& out = store.rows[used.rows++];
      out.firstRun = static_cast<std::uint16_t>(used.runs);
      out.runCount = static_cast<std::uint8_t>(row.count);
      for (const TextRun& run : row.view()) {
        store.runs[used.runs++] =
            StoredRun{put(run.text), run.colour ? *run.colour : kNoColour, run.lineEnd};
      }
      out.speechKind = row.speech.kind;
      out.heading = row.speech.heading;
      out.speech = put(row.speech.words);
    }
    std::size_t firstRow = 0;
    for (std::size_t rowsOfPage : c.pageRows) {
      store.pages[used.pages++] =
          StoredPage{static_cast<std::uint16_t>(firstRow), static_cast<std::uint8_t>(rowsOfPage)};
      firstRow += rowsOfPage;
    }
    for (std::size_t i = 0; i < A; ++i) {
      if (c.pageCount[i] > 0xFF) throw "an article has at most 255 pages";
      store.articles[used.articles++] = StoredArticle{
          put(c.headings[i].key), put(c.headings[i].menuTitle), put(c.headings[i].author),
          static_cast<std::uint16_t>(c.firstPage[i]), static_cast<std::uint8_t>(c.pageCount[i])};
    }
  }
};

template <StoreSizes Most, std::size_t R, std::size_t P, std::size_t A>
constexpr StoreBuilder<Most> build(const Contents<R, P, A>& c) {
  StoreBuilder<Most> builder;
  builder.add(c);
  return builder;
}

template <typename T, std::size_t N, std::size_t M>
constexpr void copyFront(std::array<T, N>& to, const std::array<T, M>& from) {
  for (std::size_t i = 0; i < N; ++i) to[i] = from[i];
}

}  // namespace detail

// The store of some contents (a constant of static storage), built when the program is compiled.
template <const auto& C>
inline constexpr auto kStoreOf = [] {
  constexpr StoreSizes kMost = detail::mostFor(C);
  constexpr detail::StoreBuilder<kMost> kBuilt = detail::build<kMost>(C);
  PageStore<kBuilt.used> out;
  detail::copyFront(out.chars, kBuilt.store.chars);
  detail::copyFront(out.runs, kBuilt.store.runs);
  detail::copyFront(out.rows, kBuilt.store.rows);
  detail::copyFront(out.pages, kBuilt.store.pages);
  detail::copyFront(out.articles, kBuilt.store.articles);
  return out;
}();

// That store's tables, to read its pages and articles through.
template <const auto& C>
const PageTables& tablesOf() {
  static constexpr const auto& kStore = kStoreOf<C>;
  static const PageTables tables{std::string_view(kStore.chars.data(), kStore.chars.size()),
                                 kStore.runs, kStore.rows, kStore.pages, kStore.articles};
  return tables;
}

}  // namespace nightjar::reader
