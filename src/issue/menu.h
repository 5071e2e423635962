#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "content/shared_rows.h"
#include "reader/article.h"
#include "reader/fragments.h"
#include "screens/menu_screen.h"

// The table of contents: the menu screen's banner and verse with one decorated line for each
// article between them, built when the program is compiled from the articles' headings, so the
// rule that pads every entry to the same width is code rather than hand-counted rows, and an
// entry cannot disagree with its article. Everything the menu shows of the articles is here.
namespace nightjar::issue {

// What the menu shows of each of the issue's six articles, in the order it lists them: its key,
// the menu's spelling of its title, its author. This is the only place those are written; the
// menu's entries and the keys it takes are made from them, and the issue pairs them with the
// pages each article's own file holds.
inline constexpr std::array<reader::ArticleHeading, 6> kArticleHeadings = {{
    {"1", "intro. to nightjar", content::kEditor},
    {"2", "intahvyoo with cl", content::kEditor},
    {"3", "chaos in america", "steelmagnet"},
    {"4", "zAP! produkshunz", "Quasar"},
    {"5", "blarney!", content::kEditor},
    {"6", "first `impressions`", "wombat"},
}};

inline constexpr std::string_view kEntryLead = "   . ..,o%#&S$::[ ";
inline constexpr std::string_view kEntryTail = " ]::$S&#%o,.. .";
inline constexpr std::string_view kEntrySeparator = " - ";
inline constexpr char kEntryFill = '.';
// Title at the left, author at the right, dots between.
inline constexpr std::size_t kEntryFieldWidth = 36;
inline constexpr std::size_t kEntryWidth = kEntryLead.size() + 1 + kEntrySeparator.size() +
                                           kEntryFieldWidth + kEntrySeparator.size() + 1 +
                                           kEntryTail.size();

// "   . ..,o%#&S$::[ 3 - chaos in america.........steelmagnet - 3 ]::$S&#%o,.. ."
// A title and author too long to leave at least one dot between them stop the build.
constexpr std::array<char, kEntryWidth> menuEntryText(const reader::ArticleHeading& item) {
  if (item.key.size() != 1) throw "a menu key is a single character";
  if (item.menuTitle.size() + item.author.size() >= kEntryFieldWidth) {
    throw "a menu title and its author must leave room for the dots between them";
  }
  std::array<char, kEntryWidth> out{};
  std::size_t at = 0;
  auto put = [&](std::string_view text) {
    for (char c : text) out[at++] = c;
  };
  put(kEntryLead);
  put(item.key);
  put(kEntrySeparator);
  put(item.menuTitle);
  for (std::size_t i = item.menuTitle.size() + item.author.size(); i < kEntryFieldWidth; ++i) {
    out[at++] = kEntryFill;
  }
  put(item.author);
  put(kEntrySeparator);
  put(item.key);
  put(kEntryTail);
  return out;
}

// What a screen reader hears for an entry: "3 - chaos in america, steelmagnet", without the
// decoration and the dots.
inline constexpr std::size_t kEntryWordsMax = 1 + kEntrySeparator.size() + kEntryFieldWidth + 2;
struct EntryWords {
  std::array<char, kEntryWordsMax> text{};
  std::size_t size = 0;
  [[nodiscard]] constexpr std::string_view view() const { return {text.data(), size}; }
};
constexpr EntryWords menuEntryWords(const reader::ArticleHeading& item) {
  EntryWords out;
  auto put = [&](std::string_view text) {
    for (char c : text) out.text[out.size++] = c;
  };
  put(item.key);
  put(kEntrySeparator);
  put(item.menuTitle);
  put(", ");
  put(item.author);
  return out;
}

namespace detail {

// The keys the menu takes: no two alike, none of them Q, which quits, and no lower-case letter
// (the menu upper-cases what is typed).
template <std::size_t N>
constexpr bool keysCanBeChosen(const std::array<reader::ArticleHeading, N>& articles) {
  for (std::size_t i = 0; i < N; ++i) {
    const char key = articles[i].key.empty() ? '\0' : articles[i].key[0];
    if (key == 'Q' || (key >= 'a' && key <= 'z')) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (articles[j].key == articles[i].key) return false;
    }
  }
  return true;
}

// Each entry's text and words are kept in an object of their own that the row's runs view.
template <const auto& Articles, std::size_t I>
inline constexpr std::array<char, kEntryWidth> kEntryText = menuEntryText(Articles[I]);

template <const auto& Articles, std::size_t I>
inline constexpr EntryWords kEntryWords = menuEntryWords(Articles[I]);

template <const auto& Articles, std::size_t... I>
constexpr std::array<reader::Row, sizeof...(I)> entryRows(std::index_sequence<I...>) {
  return {reader::spokenAs(
      reader::plainRow(std::string_view(kEntryText<Articles, I>.data(), kEntryWidth)),
      kEntryWords<Articles, I>.view())...};
}

}  // namespace detail

// The menu's entries for an issue's articles (a constant array of their headings), in order.
template <const auto& Articles>
inline constexpr auto kMenuEntryRows = [] {
  static_assert(detail::keysCanBeChosen(Articles),
                "menu keys must differ, none may be Q or lower case");
  return detail::entryRows<Articles>(std::make_index_sequence<Articles.size()>{});
}();

// The menu of an issue of these articles (a constant array of their headings): the banner, an
// entry for each article, the verse and its footer (rows 1-22).
template <const auto& Articles>
inline constexpr auto kMenuOf = reader::pageOf(reader::rows(screens::kMenuBannerRows,
                                                            kMenuEntryRows<Articles>,
                                                            screens::kMenuVerseRows));

// The screen row of the first article's entry; the others follow it, one row each, in order.
inline constexpr int kFirstEntryRow = static_cast<int>(screens::kMenuBannerRows.size()) + 1;

}  // namespace nightjar::issue
