#include "web/key_row.h"

#include <algorithm>
#include <optional>

namespace nightjar::web {

namespace {

// The key event for a key string the flow takes: Enter, a letter or a digit. A letter is sent
// as typed without Shift, as its key on a keyboard does; the flow takes either case.
std::optional<RowKey> rowKey(const console::KeyString& key) {
  if (key == console::charString(console::kEnterCode)) return RowKey{"Enter", "Enter", "Enter"};
  if (key.size() != 1) return std::nullopt;
  const char c = static_cast<char>(key[0]);
  if (c >= '0' && c <= '9') return RowKey{{c}, {c}, std::string("Digit") + c};
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  return RowKey{{upper}, {static_cast<char>(upper - 'A' + 'a')}, std::string("Key") + upper};
}

}  // namespace

std::vector<RowKey> rowKeys(const console::Wait& wait) {
  std::vector<RowKey> keys;
  for (const console::TapTarget& target : wait.targets) {
    const std::optional<RowKey> k = rowKey(target.key);
    if (!k || std::any_of(keys.begin(), keys.end(),
                          [&](const RowKey& seen) { return seen.code == k->code; })) {
      continue;
    }
    keys.push_back(*k);
  }
  return keys;
}

std::string keyRowMarkup(const console::Wait& wait) {
  std::string out;
  for (const RowKey& k : rowKeys(wait)) {
    out += "<button type=\"button\" data-key=\"" + k.key + "\" data-code=\"" + k.code + "\">" +
           k.label + "</button>";
  }
  return out;
}

std::string_view waitName(console::WaitKind kind) {
  switch (kind) {
    case console::WaitKind::Continue:
      return "continue";
    case console::WaitKind::Menu:
      return "menu";
    case console::WaitKind::AnyKey:
      break;
  }
  return "enter";
}

}  // namespace nightjar::web
