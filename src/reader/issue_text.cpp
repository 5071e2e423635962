#include "reader/issue_text.h"

#include <stdexcept>

#include "console/cp437.h"
#include "console/keyboard.h"
#include "reader/prompts.h"

namespace nightjar::reader {

namespace {

// One wait of the read-through: the key that answers it, and whether the screen up at that wait
// is one not seen before (the menu comes back after every article).
struct Answer {
  console::KeyString key;
  bool firstSight;
};

std::vector<Answer> route(const Issue& issue) {
  const auto enter = console::KeyString::character('\r');
  std::vector<Answer> answers = {{enter, true}, {enter, true}};  // description, poem
  bool menuSeen = false;
  for (const Article* article : issue.articles) {
    answers.push_back(
        {console::KeyString::character(static_cast<std::uint8_t>(article->key[0])), !menuSeen});
    menuSeen = true;
    // Enter answers every continue bar and the last page's enter bar alike.
    for (std::size_t page = 0; page < article->pages.size(); ++page)
      answers.push_back({enter, true});
  }
  answers.push_back({console::KeyString::character('Q'), !menuSeen});
  return answers;
}

// Answers each wait from the route, keeping the screen it was shown first.
class RouteKeyboard : public console::Keyboard {
 public:
  RouteKeyboard(const console::TextScreen& screen, std::vector<Answer> answers,
                std::vector<console::TextScreen>& seen)
      : screen_(screen), answers_(std::move(answers)), seen_(seen) {}

  console::KeyString pollKey() override {
    if (next_ == answers_.size()) throw std::logic_error("the read-through left its route");
    const Answer& answer = answers_[next_++];
    if (answer.firstSight) seen_.push_back(screen_);
    return answer.key;
  }

 private:
  const console::TextScreen& screen_;
  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  std::vector<console::TextScreen>& seen_;
};

}  // namespace

std::vector<console::TextScreen> readThrough(const Issue& issue) {
  console::TextScreen screen;
  std::vector<console::TextScreen> screens;
  RouteKeyboard keyboard(screen, route(issue), screens);
  Prompts prompts(screen, keyboard);
  run(prompts, issue);
  screens.push_back(screen);  // the closing screen, left up as the program ends
  return screens;
}

std::string issueText(const Issue& issue) {
  std::string out;
  bool first = true;
  for (const console::TextScreen& screen : readThrough(issue)) {
    if (!first) out += "\f\n";
    first = false;
    std::string rows;
    std::size_t kept = 0;  // the text up to the last row that is not blank
    for (int r = 1; r <= console::kTextRows; ++r) {
      int end = console::kColumns;
      while (end > 0 && screen.at(r, end).ch == ' ') --end;
      for (int c = 1; c <= end; ++c) rows += console::kCp437Utf8[screen.at(r, c).ch].view();
      if (end > 0) kept = rows.size() + 1;
      rows += '\n';
    }
    out.append(rows, 0, kept);
  }
  return out;
}

}  // namespace nightjar::reader
