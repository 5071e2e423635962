// Any byte stream, cut into reads of any size and fed with any clock steps, gives only
// well-formed key strings, and once the clock passes the deadline every byte has been taken.
// Fed as the reader feeds it (a byte at a time, each once the decoder has given every keystroke
// it can while more is waiting), the decoder never holds more than one sequence's bytes, whatever
// comes: the bound is checked after every byte.
//
// Each input is a series of records: one control byte, then up to 15 bytes of terminal input.
// The control byte's low four bits are how many input bytes follow, bits 4-6 the clock step in
// 4 ms units (7: no step, but the keyboard dropped a flood just before these bytes), and bit 7
// whether to poll until nothing is left or to poll just once. Every input is decoded twice: its
// records fed whole, and fed as the reader feeds them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/key_decoder.h"

using nightjar::console::KeyString;
using nightjar::protocol::KeyDecoder;

namespace {

// While more is waiting a prefix never settles, so its deadline may already have passed.
void check(const KeyDecoder& decoder, const KeyDecoder::Result& r, std::int64_t now,
           bool moreWaiting = false) {
  if (decoder.bufferedBytes() > KeyDecoder::kCapacity) std::abort();
  switch (r.status) {
    case KeyDecoder::Status::Key: {
      const KeyString& k = r.key;
      if (k.size() > 2 || (k.size() == 2 && k[0] != 0)) std::abort();
      if (k.bytes().size() != k.size()) std::abort();
      break;
    }
    case KeyDecoder::Status::Reply:
      break;
    case KeyDecoder::Status::Pending: {
      const auto deadline = decoder.deadline();
      if (!deadline || (*deadline <= now && !moreWaiting) || !decoder.hasBufferedInput())
        std::abort();
      break;
    }
    case KeyDecoder::Status::Empty:
      if (decoder.hasBufferedInput()) std::abort();
      break;
  }
}

// Feeds one record: whole, as much as there is room for, or a byte at a time as the reader does.
void feedRecord(KeyDecoder& decoder, std::string_view bytes, std::int64_t now, bool asTheReader) {
  if (!asTheReader) {
    while (!bytes.empty()) {
      const std::size_t taken = decoder.feed(bytes, now);
      bytes.remove_prefix(taken);
      if (taken == 0) check(decoder, decoder.next(now, true), now, true);  // makes room
    }
    return;
  }
  for (const char byte : bytes) {
    for (;;) {
      const KeyDecoder::Result r = decoder.next(now, true);
      check(decoder, r, now, true);
      if (!r.took()) break;
    }
    if (decoder.feed({&byte, 1}, now) != 1) std::abort();
    if (decoder.bufferedBytes() > KeyDecoder::kMostHeld) std::abort();
  }
}

void decode(const std::uint8_t* data, std::size_t size, bool asTheReader) {
  KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    std::size_t length = control & 0x0F;
    if (length > size - i) length = size - i;
    const unsigned step = (control >> 4) & 0x07;
    if (step == 7) {
      decoder.inputDropped();
    } else {
      now += step * 4;
    }
    feedRecord(decoder, std::string_view(reinterpret_cast<const char*>(data + i), length), now,
               asTheReader);
    i += length;
    const bool drain = (control & 0x80) != 0;
    // Every Key result takes at least one byte, so draining ends within size + 1 polls.
    for (std::size_t polls = 0; polls <= size; ++polls) {
      const KeyDecoder::Result r = decoder.next(now);
      check(decoder, r, now);
      if (!r.took() || !drain) break;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode(data, size, false);
  decode(data, size, true);
  return 0;
}
