// The browser host: runs the reader's flow as WebAssembly. The page's script (page.js) sends
// key events and taps in through the exported functions below, called directly (ccall would
// take the sleeping flow's Asyncify state for its own and hand back a promise); the flow's waits
// show the screen and then sleep on a promise, through Asyncify, until one of those calls has
// queued input. While a wait sleeps nothing of the reader runs: no timers, no animation frames.

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/flow.h"
#include "web/key_row.h"
#include "web/screen_markup.h"
#include "web/spoken_text.h"
#include "web/web_keyboard.h"

// clang-format off
EM_JS(void, nightjarPresent, (const char* markup, int length, const char* spoken, int spokenLength,
                              const char* wait, int waitLength, const char* keys, int keysLength), {
  Module.nightjarPage.present(UTF8ToString(markup, length), UTF8ToString(spoken, spokenLength),
                              UTF8ToString(wait, waitLength), UTF8ToString(keys, keysLength));
});
EM_ASYNC_JS(void, nightjarWaitForInput, (), {
  await new Promise(function(resolve) { Module.nightjarPage.wake = resolve; });
});
EM_JS(void, nightjarEnded, (), {
  Module.nightjarPage.ended();
});
// clang-format on

namespace {

using nightjar::console::TextScreen;

class BrowserPageScript : public nightjar::web::PageScript {
 public:
  // The screen, what it says, and the key row of the wait it is up for (after the end, none).
  void present(const TextScreen& screen, const nightjar::console::ScreenSpeech& speech,
               const nightjar::console::Wait* wait) override {
    const std::string_view waitName = wait ? nightjar::web::waitName(wait->kind) : "";
    if (screen.generation() == shown_ && waitName == shownWait_) return;
    shown_ = screen.generation();
    shownWait_ = waitName;
    const auto readings = nightjar::web::rowReadings(screen, speech);
    const std::string markup = nightjar::web::screenMarkup(screen, readings);
    const std::string spoken = nightjar::web::spokenText(readings);
    const std::string keys = wait ? nightjar::web::keyRowMarkup(*wait) : "";
    nightjarPresent(markup.data(), static_cast<int>(markup.size()), spoken.data(),
                    static_cast<int>(spoken.size()), waitName.data(),
                    static_cast<int>(waitName.size()), keys.data(), static_cast<int>(keys.size()));
  }
  void waitForInput() override { nightjarWaitForInput(); }

 private:
  std::uint64_t shown_ = ~std::uint64_t{0};
  std::string_view shownWait_;
};

// Static, not on main's stack: the exported functions reach them while the flow sleeps.
TextScreen screen;
nightjar::console::ScreenSpeech speech;  // how the screen is heard, drawn beside it by the flow
BrowserPageScript pageScript;
nightjar::web::WebKeyboard keyboard(pageScript, screen, speech);

}  // namespace

// The page writes a key event's `key` and `code` here (as UTF-8, NUL-terminated) before it
// calls nightjar_key_down or nightjar_key_up: no allocation per key.
constexpr int kKeyTextSize = 64;
char keyText[kKeyTextSize];
char codeText[kKeyTextSize];

extern "C" {

EMSCRIPTEN_KEEPALIVE char* nightjar_key_text() {
  return keyText;
}
EMSCRIPTEN_KEEPALIVE char* nightjar_code_text() {
  return codeText;
}
EMSCRIPTEN_KEEPALIVE int nightjar_key_text_size() {
  return kKeyTextSize;
}

// A keydown; returns 1 when the page takes the key and cancels the browser's default action.
EMSCRIPTEN_KEEPALIVE int nightjar_key_down(int flags) {
  return keyboard.keyDown(nightjar::web::keyEvent(keyText, codeText, static_cast<unsigned>(flags)))
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE void nightjar_key_up(int flags) {
  keyboard.keyUp(nightjar::web::keyEvent(keyText, codeText, static_cast<unsigned>(flags)));
}

// A tap on the cell at row, column (from 1); returns 1 when it stood for a key.
EMSCRIPTEN_KEEPALIVE int nightjar_tap(int row, int column) {
  return keyboard.tap(row, column) ? 1 : 0;
}

}  // extern "C"

int main() {
  nightjar::reader::run(screen, speech, keyboard, nightjar::issue::theIssue());
  // The closing screen stays; from here on the page's keys are the browser's again.
  keyboard.close();
  pageScript.present(screen, speech, nullptr);
  nightjarEnded();
  return 0;
}
