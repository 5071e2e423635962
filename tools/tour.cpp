// Prints the whole tour of the issue as a reader's keys and the screens they bring up, from the
// very model and flow the reader runs: both opening screens, every page of every article and the
// way back to the menu after each, then Q and the closing screen. The real-emulator matrix types
// the same keys and checks every captured window against these screens.
//
// Each step is a line "screen NAME KEY" (KEY as an X keysym; "-" for the first screen, which
// needs none), then the screen in the golden snapshot format. NAME matches tests/golden/NAME.txt
// where a golden file exists.
//
// With --cp437-frames it prints instead, for each step, what the reader's own frame encoder
// sends a code page 437 client (a BBS client, `nightjar --cp437`) to draw that screen on a
// cleared display: a line "frame NAME KEY BYTES", then those BYTES bytes and a line end. The
// renderer tests draw each of them with ansilove, which clears its canvas on ED 2 but ignores
// EL, so only a frame from blank draws there what a BBS client would show.

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_string.h"
#include "console/text_screen.h"
#include "issue/issue.h"
#include "protocol/frame_encoder.h"
#include "reader/flow.h"
#include "reader/read_through.h"
#include "support/screen_snapshot.h"

namespace {

using nightjar::console::KeyString;

struct Key {
  std::string_view keysym;
  KeyString typed;
};

constexpr Key kEscape{"Escape", KeyString::character(0x1b)};
constexpr Key kSpace{"space", KeyString::character(' ')};
constexpr Key kReturn{"Return", KeyString::character('\r')};
// Keys vary the way a reader's would: Enter, y and Y go on to the next page; the enter bar on an
// article's last page is left with whatever comes to hand, a cursor key (an extended key) too.
constexpr Key kNextPage[] = {
    kReturn, {"y", KeyString::character('y')}, {"Y", KeyString::character('Y')}};
constexpr Key kLeave[] = {kReturn,
                          kSpace,
                          {"x", KeyString::character('x')},
                          kEscape,
                          {"Left", KeyString::extended(0x4B)},
                          {"Q", KeyString::character('Q')}};

struct Step {
  std::string name;
  Key key;  // the key that brings this screen up
};

std::vector<Step> tourSteps(const nightjar::reader::Issue& issue) {
  std::vector<Step> steps = {{"description", {"-", {}}}, {"poem", kEscape}, {"menu", kSpace}};
  std::size_t turn = 0;
  std::size_t leave = 0;
  for (const nightjar::reader::Article& a : issue.articles) {
    const std::string prefix = "article_" + std::string(a.key) + "_page_";
    steps.push_back(
        {prefix + "1", {a.key, KeyString::character(static_cast<std::uint8_t>(a.key[0]))}});
    for (std::size_t p = 2; p <= a.pages.size(); ++p) {
      steps.push_back({prefix + std::to_string(p), kNextPage[turn++ % std::size(kNextPage)]});
    }
    steps.push_back({"menu", kLeave[leave++ % std::size(kLeave)]});
  }
  steps.push_back({"closing", {"q", KeyString::character('q')}});
  return steps;
}

std::string cp437Frame(const nightjar::console::TextScreen& screen) {
  nightjar::protocol::FrameEncoder encoder;
  encoder.setTerminal({.cp437 = true});
  std::string frame;
  encoder.encode(screen, frame);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && mode != "--cp437-frames")) {
    std::fputs("usage: nightjar_tour [--cp437-frames]\n", stderr);
    return 2;
  }
  const nightjar::reader::Issue& issue = nightjar::issue::theIssue();
  const std::vector<Step> steps = tourSteps(issue);
  std::vector<KeyString> keys;
  for (std::size_t i = 1; i < steps.size(); ++i) keys.push_back(steps[i].key.typed);
  // Step i's screen is the one left up once the first i keys are answered: the next wait's
  // screen, or for the last step the closing screen the program ends on.
  const std::vector<nightjar::console::TextScreen> screens =
      nightjar::reader::screensAlong(issue, keys);

  std::string out = "nightjar tour\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!mode.empty()) {
      const std::string frame = cp437Frame(screens[i]);
      out += "frame " + steps[i].name + " " + std::string(steps[i].key.keysym) + " " +
             std::to_string(frame.size()) + "\n" + frame + "\n";
      continue;
    }
    out += "screen " + steps[i].name + " " + std::string(steps[i].key.keysym) + "\n";
    out += nightjar::testing::snapshot(screens[i]);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
