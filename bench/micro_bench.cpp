// Micro-benchmarks of the hot paths, so a regression shows up as a number.
#include <benchmark/benchmark.h>

#include <string>

#include "issue/issue.h"
#include "protocol/frame_encoder.h"
#include "protocol/key_decoder.h"
#include "reader/page.h"
#include "support/read_through.h"

namespace {

using namespace nightjar;

void drawArticlePage(benchmark::State& state) {
  const reader::Page page = issue::theIssue().articles[2].pages[0];
  console::TextScreen screen;
  for (auto _ : state) {
    reader::drawPage(screen, page, console::kLightGrey);
    benchmark::DoNotOptimize(screen.cells().data());
  }
}
BENCHMARK(drawArticlePage);

void encodeScreenChange(benchmark::State& state) {
  // Static, since the library may call this function several times while it settles on an
  // iteration count; the tour is built once.
  static const auto steps = testing::tour();
  // Kept across iterations, so each frame is encoded as a change from the one before; a new
  // encoder per pass would measure full redraws.
  protocol::FrameEncoder encoder;
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    encoder.encode(steps[i].screen, out);
    benchmark::DoNotOptimize(out.data());
    // Wraps from the last screen to the first, so that jump is measured too.
    i = (i + 1) % steps.size();
  }
  state.SetLabel("one screen change of the read-through");
}
BENCHMARK(encodeScreenChange);

void decodeKeyBurst(benchmark::State& state) {
  // A burst of typing and function keys as a terminal would send them.
  std::string burst;
  // Each repeat is 18 bytes, making a burst of 64 * 18 = 1152 bytes.
  for (int i = 0; i < 64; ++i) burst += "ab\x1b[6~\x1bOP\x1b[1;5D\r\x1bq";
  std::int64_t now = 0;
  for (auto _ : state) {
    protocol::KeyDecoder decoder;
    int keys = 0;
    for (std::string_view rest = burst; !rest.empty();) {
      // Drops only the bytes feed took; the keys they gave are drained before the remainder is
      // offered.
      rest.remove_prefix(decoder.feed(rest, now));
      while (decoder.next(now, !rest.empty()).took()) ++keys;
    }
    benchmark::DoNotOptimize(keys);
    ++now;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(burst.size()));
}
BENCHMARK(decodeKeyBurst);

}  // namespace

BENCHMARK_MAIN();
