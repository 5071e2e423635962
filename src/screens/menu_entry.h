#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// One decorated line of the table of contents, built when the program is compiled so the rule
// that pads every entry to the same width is code rather than six hand-counted rows.
namespace nightjar::screens {

// What the table of contents shows for one article. The spelling is the menu's own: it need not
// match the title in the article's header.
struct MenuItem {
  std::string_view key;
  std::string_view title;
  std::string_view author;
};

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
constexpr std::array<char, kEntryWidth> menuEntryText(const MenuItem& item) {
  if (item.key.size() != 1) throw "a menu key is a single character";
  if (item.title.size() + item.author.size() >= kEntryFieldWidth) {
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
  put(item.title);
  for (std::size_t i = item.title.size() + item.author.size(); i < kEntryFieldWidth; ++i) {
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
constexpr EntryWords menuEntryWords(const MenuItem& item) {
  EntryWords out;
  auto put = [&](std::string_view text) {
    for (char c : text) out.text[out.size++] = c;
  };
  put(item.key);
  put(kEntrySeparator);
  put(item.title);
  put(", ");
  put(item.author);
  return out;
}

inline constexpr std::array<MenuItem, 6> kMenuItems = {{
    {"1", "intro. to nightjar", "copperlynxE"},
    {"2", "intahvyoo with cl", "copperlynxE"},
    {"3", "chaos in america", "steelmagnet"},
    {"4", "zAP! produkshunz", "Quasar"},
    {"5", "blarney!", "copperlynxE"},
    {"6", "first `impressions`", "wombat"},
}};

}  // namespace nightjar::screens
