#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "console/key_string.h"

namespace nightjar::protocol {

// Turns the bytes a terminal sends into PC key strings, one keystroke at a time. Pure: bytes and
// the time they arrived are pushed in, keystrokes are pulled out; it never reads or waits.
//
// The known sequences live in key_table.cpp; this class holds the grammar around them: the
// CSI/SS3 framing that swallows unknown sequences whole, ESC as the Alt prefix, UTF-8, the
// kitty keyboard protocol's CSI u reports and the terminal's replies to the host's queries.
class KeyDecoder {
 public:
  // How long a lone ESC (or another prefix) waits for the rest of a sequence before it settles.
  static constexpr std::int64_t kPrefixTimeoutMs = 25;
  // The longest escape sequence held whole; the rest of a longer one is skipped as it arrives.
  static constexpr std::size_t kMaxSequence = 64;
  // The most bytes a caller that feeds only as it asks for keys ever finds held: the longest
  // sequence held whole, with rxvt's ESC for Alt before it. Bytes that long always make up a
  // keystroke.
  static constexpr std::size_t kMostHeld = kMaxSequence + 1;
  // The most bytes the decoder ever holds, whatever arrives: it has no other storage, and
  // nothing in it grows.
  static constexpr std::size_t kCapacity = 2 * kMaxSequence;

  // The terminal's answers to the host's queries, as values.
  struct KittyFlags {};  // CSI ? flags u: the terminal speaks kitty's keyboard protocol
  // CSI ? ... c, or SyncTERM's CSI = ... c: the last answer to the start-up query. `cterm`:
  // the answer spells "CTerm" (CSI = 67;84;101;114;109;...c), SyncTERM's terminal, a BBS client
  // that draws code page 437 itself.
  struct DeviceAttributes {
    bool cterm = false;
  };
  struct TerminalType {  // CSI > type ; version ; ... c
    unsigned type = 0;   // 83 ('S') for GNU screen, 84 ('T') for tmux, 41 for xterm
  };
  // CSI row ; column R. One on row 1 cannot be told from F3 with a modifier (xterm's Alt-F3 is
  // CSI 1;3R): there it is read as that key, never as this.
  struct CursorPosition {
    int row = 0;
    int column = 0;
  };
  using Reply = std::variant<KittyFlags, DeviceAttributes, TerminalType, CursorPosition>;

  enum class Status {
    Key,      // one keystroke was consumed; `key` is its key string, empty if it has no result
    Reply,    // one answer of the terminal's was consumed; `reply` is what it said
    Pending,  // the buffered bytes are the start of a sequence; ask again at deadline()
    Empty,    // nothing buffered
  };
  struct Result {
    Status status = Status::Empty;
    console::KeyString key;
    Reply reply;
    // Input was taken: a keystroke or an answer, and the next call may take more.
    [[nodiscard]] bool took() const { return status == Status::Key || status == Status::Reply; }
  };

  // Appends bytes that arrived at nowMs (a monotonic clock in milliseconds), as many as there is
  // room for (kCapacity in all); returns how many it took. The rest must wait until keys have
  // been taken.
  std::size_t feed(std::string_view bytes, std::int64_t nowMs);

  // Bytes were thrown away after those held and before the next ones fed (the keyboard dropped
  // a flood). The held ones, the start of a sequence at most, go too; the next ones may begin in
  // the middle of one, whose rest is skipped rather than read as keys.
  void inputDropped();

  // The next keystroke at time nowMs. A NUL that comes with a CR (within the prefix wait) is
  // taken with it: telnet sends a carriage return on its own as CR NUL, and that is one Enter
  // (CR LF stays Enter and Ctrl-Enter). A pending prefix settles once kPrefixTimeoutMs have
  // passed since its first byte arrived: a lone ESC as Escape, a cut-off sequence as no result.
  // While `moreWaiting` (the caller has more bytes it has not fed yet) it never settles: the rest
  // of the sequence may be among them. A terminal's answer is handed out as a Reply; other private
  // reports are taken silently and decoding goes on with what follows them.
  Result next(std::int64_t nowMs, bool moreWaiting = false);

  // When a pending prefix will settle, if one is pending.
  [[nodiscard]] std::optional<std::int64_t> deadline() const;

  // From now on the terminal is a BBS client that sends code page 437 and ANSI-BBS keys: a byte
  // from 0x80 up is that code's character (a typed é is 0x82), DEL is the Delete key (Backspace
  // sends BS), and CSI K, CSI V, CSI U and CSI @ are End, PgUp, PgDn and Insert.
  void setCp437Input(bool on) { cp437Input_ = on; }

  // Bytes held back, waiting to be decoded. A caller that feeds only as it asks for keys keeps
  // this to one keystroke's sequence: an over-long one is skipped as it arrives.
  [[nodiscard]] bool hasBufferedInput() const { return start_ < end_; }
  [[nodiscard]] std::size_t bufferedBytes() const { return end_ - start_; }

 private:
  struct Step;

  Step decode(std::string_view in, bool settle);
  Step decodeEscape(std::string_view in, bool settle);
  Step decodeSequence(std::string_view in, bool settle);
  Step interpretCsi(std::string_view body, char final, std::size_t length);
  std::size_t skipDiscarded(std::string_view in);
  std::size_t skipCut(std::string_view in);
  [[nodiscard]] std::int64_t headArrivedMs() const { return arrivedMs_[start_]; }
  [[nodiscard]] std::string_view buffered() const {
    return {buffer_.data() + start_, end_ - start_};
  }
  void consume(std::size_t n);

  // The bytes held are buffer_[start_, end_); arrivedMs_[i] is when buffer_[i] came.
  std::array<char, kCapacity> buffer_{};
  std::array<std::int64_t, kCapacity> arrivedMs_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::int64_t lastFeedMs_ = 0;
  bool pending_ = false;
  bool cp437Input_ = false;
  // The last keystroke was a CR: a NUL right after it is the rest of telnet's carriage return.
  bool afterCr_ = false;
  std::int64_t crArrivedMs_ = 0;
  bool discarding_ = false;  // inside an over-long sequence, skipping to its final byte
  // Input was dropped before the bytes held: what may be the rest of a cut sequence is skipped.
  bool cut_ = false;
  bool cutBody_ = false;  // ...and its introducer or body bytes have come
  std::uint8_t cutBodyLength_ = 0;
  // No key's sequence has a body longer than this (xterm's CSI 27;5;13~ has 7 bytes, kitty's
  // longest CSI u report about 14): a longer run of such bytes was typed, not cut.
  static constexpr std::uint8_t kCutBodyLimit = 16;
};

}  // namespace nightjar::protocol
