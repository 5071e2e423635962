// Any byte stream, cut into reads of any size and fed with any clock steps, gives only
// well-formed key strings, and once the clock passes the deadline every byte has been taken.
//
// Each input is a series of records: one control byte, then up to 15 bytes of terminal input.
// The control byte's low four bits are how many input bytes follow, bits 4-6 the clock step in
// 4 ms units, and bit 7 whether to poll until nothing is left or to poll just once.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder.h"

using nightjar::console::KeyString;
using nightjar::terminal::KeyDecoder;

namespace {

void check(const KeyDecoder& decoder, const KeyDecoder::Result& r, std::int64_t now) {
  switch (r.status) {
    case KeyDecoder::Status::Key: {
      const KeyString& k = r.key;
      if (k.size() > 2 || (k.size() == 2 && k[0] != 0)) std::abort();
      if (k.bytes().size() != k.size()) std::abort();
      break;
    }
    case KeyDecoder::Status::Pending: {
      const auto deadline = decoder.deadline();
      if (!deadline || *deadline <= now || !decoder.hasBufferedInput()) std::abort();
      break;
    }
    case KeyDecoder::Status::Empty:
      if (decoder.hasBufferedInput()) std::abort();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    std::size_t length = control & 0x0F;
    if (length > size - i) length = size - i;
    now += ((control >> 4) & 0x07) * 4;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
    i += length;
    const bool drain = (control & 0x80) != 0;
    // Every Key result takes at least one byte, so draining ends within size + 1 polls.
    for (std::size_t polls = 0; polls <= size; ++polls) {
      const KeyDecoder::Result r = decoder.next(now);
      check(decoder, r, now);
      if (r.status != KeyDecoder::Status::Key || !drain) break;
    }
  }

  // Past the deadline nothing may stay pending: all input is decoded.
  if (const auto deadline = decoder.deadline(); deadline && *deadline > now) now = *deadline;
  now += KeyDecoder::kPrefixTimeoutMs;
  for (std::size_t polls = 0;; ++polls) {
    if (polls > size + 1) std::abort();
    const KeyDecoder::Result r = decoder.next(now);
    check(decoder, r, now);
    if (r.status == KeyDecoder::Status::Pending) std::abort();
    if (r.status == KeyDecoder::Status::Empty) break;
  }
  if (decoder.hasBufferedInput()) std::abort();
  return 0;
}
