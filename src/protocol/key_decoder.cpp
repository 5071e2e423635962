#include "protocol/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "console/utf8.h"
#include "protocol/key_table.h"

namespace nightjar::protocol {

namespace {

using console::HostKey;
using console::kAlt;
using console::kCtrl;
using console::KeyId;
using console::kOtherModifiers;
using console::kShift;

constexpr std::uint8_t kEsc = 0x1B;
// kitty reports Caps Lock and Num Lock as modifier bits on functional keys; they change nothing.
constexpr unsigned kLockBits = 64 | 128;
constexpr unsigned kReleaseEvent = 3;
constexpr unsigned kTooBig = 0x7FFFFFFF;

std::uint8_t byteAt(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

// ECMA-48 framing: parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F make up the body
// (accepted in any order, so a garbled sequence is still swallowed whole), 0x40-0x7E ends it.
bool isBody(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}
bool isParameter(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool isFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The framing of an escape sequence that begins ESC [ (CSI) or ESC O (SS3), read up to its final
// byte or as far as the window goes. A CSI body takes parameter and intermediate bytes, an SS3
// body parameter bytes only; the Linux console's CSI [ takes one letter after it.
struct Frame {
  enum Kind : std::uint8_t {
    Complete,  // the final byte came: `length` runs through it
    Open,      // the window ended inside the body: more may come
    TooLong,   // the window is full and the body goes on: skip the rest up to its final byte
    Broken,    // a byte that can neither go on nor end it: `length` stops before that byte
  } kind = Broken;
  std::size_t length = 0;
  bool ss3 = false;
  bool linuxConsole = false;  // CSI [ and a letter
  std::string_view body;      // between the introducer and the final byte
  char final = 0;
};

Frame frameSequence(std::string_view window) {
  Frame f;
  f.ss3 = byteAt(window, 1) == 'O';
  enum class State : std::uint8_t { Body, LinuxConsole } state = State::Body;
  std::size_t i = 2;
  if (!f.ss3 && window.size() > 2 && byteAt(window, 2) == '[') {
    state = State::LinuxConsole;
    f.linuxConsole = true;
    i = 3;
  }
  for (;; ++i) {
    if (i == window.size()) {
      f.kind = i >= KeyDecoder::kMaxSequence ? Frame::TooLong : Frame::Open;
      f.length = i;
      return f;
    }
    const std::uint8_t b = byteAt(window, i);
    if (state == State::Body && (f.ss3 ? isParameter(b) : isBody(b))) continue;
    if (isFinal(b)) {
      f.kind = Frame::Complete;
      f.length = i + 1;
      f.body = window.substr(2, i - 2);
      f.final = static_cast<char>(b);
      return f;
    }
    f.kind = Frame::Broken;
    f.length = i;
    return f;
  }
}

std::int64_t settlesAt(std::int64_t arrivedMs) {
  constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
  if (arrivedMs > kLatest - KeyDecoder::kPrefixTimeoutMs) return kLatest;
  return arrivedMs + KeyDecoder::kPrefixTimeoutMs;
}

// One plain byte: control codes as themselves, DEL as the PC's Backspace, NUL as the NUL key.
console::KeyString plainByte(std::uint8_t b) {
  if (b == 0) return console::KeyString::extended(0x03);
  if (b == 0x7F) return console::KeyString::character(8);
  return console::KeyString::character(b);
}

// The numbers of a CSI body: fields split by ';', each field's parts by ':'. Empty parts read
// as 0. False when the body holds anything but digits and separators.
struct Numbers {
  static constexpr std::size_t kFields = 4;
  static constexpr std::size_t kParts = 3;
  unsigned value[kFields][kParts] = {};
  bool present[kFields][kParts] = {};
  std::size_t fields = 0;
};

bool parseNumbers(std::string_view body, Numbers& out) {
  std::size_t field = 0;
  std::size_t part = 0;
  out.fields = body.empty() ? 0 : 1;
  for (const char c : body) {
    if (c == ';') {
      if (++field >= Numbers::kFields) return false;
      part = 0;
      out.fields = field + 1;
    } else if (c == ':') {
      if (++part >= Numbers::kParts) return false;
    } else if (c >= '0' && c <= '9') {
      unsigned& v = out.value[field][part];
      v = v > kTooBig / 10 ? kTooBig : v * 10 + static_cast<unsigned>(c - '0');
      out.present[field][part] = true;
    } else {
      return false;
    }
  }
  return true;
}

// kitty's numbers for the keypad keys it reports apart (its "functional keys" from 57399 on).
// The rest of that range (F13-F35, media keys, lone modifiers, Caps Lock) has no PC key.
struct KittyKey {
  unsigned code;
  KeyId key;
};

// clang-format off
constexpr KittyKey kKittyKeypad[] = {
    {57399, KeyId::Kp0},        {57400, KeyId::Kp1},      {57401, KeyId::Kp2},
    {57402, KeyId::Kp3},        {57403, KeyId::Kp4},      {57404, KeyId::Kp5},
    {57405, KeyId::Kp6},        {57406, KeyId::Kp7},      {57407, KeyId::Kp8},
    {57408, KeyId::Kp9},        {57409, KeyId::KpDecimal}, {57410, KeyId::KpDivide},
    {57411, KeyId::KpMultiply}, {57412, KeyId::KpMinus},  {57413, KeyId::KpPlus},
    {57414, KeyId::KpEnter},    {57415, KeyId::KpEqual},  {57416, KeyId::KpSeparator},
    {57417, KeyId::Left},       {57418, KeyId::Right},    {57419, KeyId::Up},
    {57420, KeyId::Down},       {57421, KeyId::PageUp},   {57422, KeyId::PageDown},
    {57423, KeyId::Home},       {57424, KeyId::End},      {57425, KeyId::Insert},
    {57426, KeyId::Delete},     {57427, KeyId::Begin},
};
// clang-format on

std::optional<KeyId> kittyFunctionalKey(unsigned code) {
  for (const KittyKey& k : kKittyKeypad) {
    if (k.code == code) return k.key;
  }
  return std::nullopt;
}

// A key reported by number: kitty's CSI code;mods u, and xterm's modifyOtherKeys form
// CSI 27;mods;code ~. `shifted` is kitty's shifted-key part, 0 when absent.
console::KeyString numberedKey(unsigned code, unsigned shifted, unsigned modifierField,
                               unsigned event) {
  if (event == kReleaseEvent || modifierField == 0) return console::kNoKey;
  const unsigned bits = (modifierField - 1) & ~kLockBits;
  if ((bits & kOtherModifiers) != 0) return console::kNoKey;
  const auto mods = static_cast<std::uint8_t>(bits);
  using console::ControlKey;
  switch (code) {
    case 27:
      return console::pcKeyFor(HostKey::controlKey(ControlKey::Escape, mods));
    case 13:
      return console::pcKeyFor(HostKey::controlKey(ControlKey::Enter, mods));
    case 9:
      return console::pcKeyFor(HostKey::controlKey(ControlKey::Tab, mods));
    case 127:  // kitty's Backspace
      return console::pcKeyFor(HostKey::controlKey(ControlKey::Backspace, mods));
    default:
      break;
  }
  if (const auto key = kittyFunctionalKey(code))
    return console::pcKeyFor(HostKey::named(*key, mods));
  unsigned ch = code;
  if ((mods & (kCtrl | kAlt)) == 0 && (mods & kShift) != 0) {
    if (shifted != 0) ch = shifted;
    if (ch >= 'a' && ch <= 'z') ch -= 0x20;
  }
  return console::pcKeyFor(HostKey::typed(static_cast<char32_t>(ch), mods));
}

// The table's row for a key with xterm's modifier parameter written the plain way: CSI n;m X,
// CSI n ~ when there are no modifiers, CSI X for a cursor key. Written in a buffer on the stack,
// so looking a modified key up allocates nothing.
const KeySequence* canonicalSequence(unsigned number, unsigned bits, char final) {
  // ESC [, ten digits, ';', the modifier and the final byte.
  std::array<char, 16> buffer{};
  char* out = buffer.data();
  char* const end = out + buffer.size();
  *out++ = '\x1b';
  *out++ = '[';
  if (bits != 0 || final == '~') {
    out = std::to_chars(out, end, number).ptr;
    if (bits != 0) {
      *out++ = ';';
      *out++ = static_cast<char>('1' + bits);
    }
  }
  *out++ = final;
  const std::string_view canonical(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
  const Lookup found = lookupKeySequence(canonical);
  if (found.match != Match::Found || found.sequence->bytes.size() != canonical.size())
    return nullptr;
  return found.sequence;
}

}  // namespace

struct KeyDecoder::Step {
  enum Kind : std::uint8_t { Key, Partial, Reply } kind = Key;
  std::size_t length = 0;
  console::KeyString key;
  std::optional<KeyId> id;  // the table key behind `key`, so an Alt prefix can be applied
  std::uint8_t modifiers = 0;
  std::optional<KeyDecoder::Reply> answer;  // a Reply's, when it says something

  static Step partial() { return {Partial, 0, {}, std::nullopt, 0, std::nullopt}; }
  static Step reply(std::size_t n, std::optional<KeyDecoder::Reply> answer = std::nullopt) {
    return {Reply, n, {}, std::nullopt, 0, answer};
  }
  static Step keyed(std::size_t n, console::KeyString k) {
    return {Key, n, k, std::nullopt, 0, std::nullopt};
  }
  static Step none(std::size_t n) { return keyed(n, console::kNoKey); }
  // The table's key for `s`, taking n bytes of input.
  static Step fromTable(std::size_t n, const KeySequence& s) {
    return {Key,   n,           console::pcKeyFor(HostKey::named(s.key, s.modifiers)),
            s.key, s.modifiers, std::nullopt};
  }
};

std::size_t KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return 0;
  // An over-long sequence ends with its final byte; a pause in the input ends it too, so a key
  // typed later is never taken for the rest of it.
  if (discarding_ && nowMs >= settlesAt(lastFeedMs_)) discarding_ = false;
  lastFeedMs_ = nowMs;
  if (end_ + bytes.size() > kCapacity && start_ > 0) {
    // Move what is held to the front, so the room is all at the end.
    const std::size_t held = end_ - start_;
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), held, buffer_.begin());
    std::copy_n(arrivedMs_.begin() + static_cast<std::ptrdiff_t>(start_), held, arrivedMs_.begin());
    start_ = 0;
    end_ = held;
  }
  const std::size_t taken = std::min(bytes.size(), kCapacity - end_);
  std::copy_n(bytes.begin(), taken, buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
  std::fill_n(arrivedMs_.begin() + static_cast<std::ptrdiff_t>(end_), taken, nowMs);
  end_ += taken;
  return taken;
}

void KeyDecoder::inputDropped() {
  // What is held is the start of a sequence whose rest went with the drop: it goes too.
  start_ = end_ = 0;
  cut_ = true;
  cutBody_ = false;
  cutBodyLength_ = 0;
  discarding_ = false;
  pending_ = false;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (!pending_ || !hasBufferedInput()) return std::nullopt;
  return settlesAt(headArrivedMs());
}

void KeyDecoder::consume(std::size_t n) {
  start_ += n;
  pending_ = false;
  if (start_ >= end_) start_ = end_ = 0;
}

KeyDecoder::Result KeyDecoder::next(std::int64_t nowMs, bool moreWaiting) {
  while (hasBufferedInput()) {
    const std::string_view in = buffered();
    if (cut_) {
      const std::size_t skipped = skipCut(in);
      if (skipped > 0) {
        consume(skipped);
        continue;
      }
    }
    if (discarding_) {
      const std::size_t skipped = skipDiscarded(in);
      if (skipped > 0) {
        consume(skipped);
        continue;
      }
    }
    if (std::exchange(afterCr_, false) && in[0] == '\0' &&
        headArrivedMs() - crArrivedMs_ <= kPrefixTimeoutMs) {
      // Telnet's CR NUL, a carriage return on its own, is one Enter.
      consume(1);
      continue;
    }
    const bool settle = !moreWaiting && nowMs >= settlesAt(headArrivedMs());
    const Step step = decode(in, settle);
    if (step.kind == Step::Partial) {
      pending_ = true;
      return {Status::Pending, {}, {}};
    }
    if (step.kind == Step::Key && step.length == 1 && in[0] == '\r') {
      afterCr_ = true;
      crArrivedMs_ = headArrivedMs();
    }
    consume(step.length);
    if (step.kind == Step::Reply) {
      if (step.answer) return {Status::Reply, {}, *step.answer};
      continue;
    }
    return {Status::Key, step.key, {}};
  }
  pending_ = false;
  return {Status::Empty, {}, {}};
}

std::size_t KeyDecoder::skipDiscarded(std::string_view in) {
  std::size_t i = 0;
  while (i < in.size() && isBody(byteAt(in, i))) ++i;
  if (i < in.size()) {
    discarding_ = false;
    if (isFinal(byteAt(in, i))) ++i;
  }
  return i;
}

std::size_t KeyDecoder::skipCut(std::string_view in) {
  // The first bytes after a drop may be the rest of a sequence whose start was dropped: the
  // continuation bytes of a UTF-8 character, or the introducer, body and final byte of an escape
  // sequence (ESC [ 1 5 ~ cut anywhere must not leave "15~" to be read as keys). They are
  // skipped up to and with the first byte that can end a sequence; a byte that can neither go on
  // nor end one (ESC, another control, a UTF-8 lead byte) begins the next keystroke, and so does
  // a body longer than any key's, which was plain keys (spaces, digits) after all. A plain key
  // that happens to follow the cut is lost with the flood before it, as a full keyboard buffer
  // loses it.
  std::size_t i = 0;
  for (; i < in.size(); ++i) {
    const std::uint8_t b = byteAt(in, i);
    if (!cutBody_ && b >= 0x80 && b < 0xC0) continue;
    if (!cutBody_ && (b == '[' || b == 'O')) {
      cutBody_ = true;
      continue;
    }
    if (isBody(b) && cutBodyLength_ < kCutBodyLimit) {
      cutBody_ = true;
      ++cutBodyLength_;
      continue;
    }
    const bool ends = isFinal(b) && cutBodyLength_ < kCutBodyLimit;
    cut_ = cutBody_ = false;
    cutBodyLength_ = 0;
    return ends ? i + 1 : i;
  }
  return i;
}

KeyDecoder::Step KeyDecoder::decode(std::string_view in, bool settle) {
  const std::uint8_t b0 = byteAt(in, 0);
  if (b0 == kEsc) return decodeEscape(in, settle);
  if (cp437Input_) {
    // Every byte is a code page 437 code; DEL is the Delete key.
    if (b0 == 0x7F) return Step::keyed(1, console::pcKeyFor(HostKey::named(KeyId::Delete, 0)));
    if (b0 >= 0x80) return Step::keyed(1, console::typedCode(b0));
  }
  if (b0 < 0x80) return Step::keyed(1, plainByte(b0));
  const console::Utf8 u = console::decodeUtf8(in);
  switch (u.kind) {
    case console::Utf8::Ok:
      return Step::keyed(u.length, console::pcKeyFor(HostKey::typed(u.codePoint, 0)));
    case console::Utf8::Bad:
      return Step::none(1);
    case console::Utf8::Partial:
      return settle ? Step::none(u.length) : Step::partial();
  }
  return Step::none(1);
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::string_view in, bool settle) {
  if (in.size() == 1)
    return settle ? Step::keyed(1, console::KeyString::character(27)) : Step::partial();
  const std::uint8_t b1 = byteAt(in, 1);
  if (b1 == '[' || b1 == 'O') return decodeSequence(in, settle);
  if (b1 == kEsc) {
    // rxvt and others send Alt with a function or cursor key as ESC before its sequence;
    // ESC ESC on its own is Alt-Escape, which gives nothing.
    if (in.size() == 2) return settle ? Step::none(2) : Step::partial();
    const std::uint8_t b2 = byteAt(in, 2);
    if (b2 != '[' && b2 != 'O') return Step::none(2);
    const Step inner = decodeSequence(in.substr(1), settle);
    if (inner.kind == Step::Partial) return inner;
    if (inner.id)
      return Step::keyed(inner.length + 1,
                         console::pcKeyFor(HostKey::named(*inner.id, inner.modifiers | kAlt)));
    return Step::none(inner.length + 1);
  }
  if (b1 >= 0x80 && cp437Input_) return Step::none(2);  // Alt with a code page 437 character
  if (b1 >= 0x80) {
    // Alt with a character beyond ASCII: nothing, but the whole character goes with it.
    const console::Utf8 u = console::decodeUtf8(in.substr(1));
    if (u.kind == console::Utf8::Partial) return settle ? Step::none(in.size()) : Step::partial();
    return Step::none(u.kind == console::Utf8::Ok ? u.length + 1 : 2);
  }
  // Alt with the character: with a control key (Enter, Tab, Backspace, Ctrl with a letter) it
  // gives nothing, as the PC's rules say.
  return Step::keyed(2, console::pcKeyFor(HostKey::typed(b1, kAlt)));
}

KeyDecoder::Step KeyDecoder::decodeSequence(std::string_view in, bool settle) {
  const std::string_view window = in.substr(0, kMaxSequence);
  const Lookup found = lookupKeySequence(window);
  if (found.match == Match::Found)
    return Step::fromTable(found.sequence->bytes.size(), *found.sequence);
  if (found.match == Match::Partial && !settle) return Step::partial();

  const Frame f = frameSequence(window);
  switch (f.kind) {
    case Frame::TooLong:
      discarding_ = true;
      return Step::none(f.length);
    case Frame::Open:
      if (!settle) return Step::partial();
      [[fallthrough]];
    case Frame::Broken:
      // Cut off by a pause, or broken off by a byte that cannot go on: drop what came so far
      // and decode that byte on its own. ESC [ alone is Alt-[, which gives nothing; ESC O alone
      // is Alt-Shift-O.
      if (f.ss3 && f.length == 2)
        return Step::keyed(2, console::pcKeyFor(HostKey::typed('O', kAlt)));
      return Step::none(f.length);
    case Frame::Complete:
      break;
  }
  // Only CSI sequences of numbers mean anything beyond the table.
  if (f.ss3 || f.linuxConsole) return Step::none(f.length);
  return interpretCsi(f.body, f.final, f.length);
}

KeyDecoder::Step KeyDecoder::interpretCsi(std::string_view body, char final, std::size_t length) {
  if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '<' || body[0] == '=')) {
    // Replies to the host's queries: kitty's flags (CSI ? flags u), the primary device
    // attributes (CSI ? ... c) and the secondary ones (CSI > type ; ... c); other private
    // reports are taken silently.
    if (body[0] == '?' && final == 'u') return Step::reply(length, KittyFlags{});
    if (body[0] == '?' && final == 'c') return Step::reply(length, DeviceAttributes{false});
    if (body[0] == '=' && final == 'c') {
      // SyncTERM answers the primary device attributes so; "CTerm" in decimal codes first.
      static constexpr std::string_view kCterm = "=67;84;101;114;109";
      const bool cterm =
          body.starts_with(kCterm) && (body.size() == kCterm.size() || body[kCterm.size()] == ';');
      return Step::reply(length, DeviceAttributes{cterm});
    }
    Numbers type;
    if (body[0] == '>' && final == 'c' && parseNumbers(body.substr(1), type) &&
        type.present[0][0]) {
      return Step::reply(length, TerminalType{type.value[0][0]});
    }
    return Step::reply(length);
  }
  if (cp437Input_ && body.empty()) {
    // ANSI-BBS's keys of their own, which no other terminal sends.
    switch (final) {
      case 'K':
        return Step::keyed(length, console::pcKeyFor(HostKey::named(KeyId::End, 0)));
      case 'V':
        return Step::keyed(length, console::pcKeyFor(HostKey::named(KeyId::PageUp, 0)));
      case 'U':
        return Step::keyed(length, console::pcKeyFor(HostKey::named(KeyId::PageDown, 0)));
      case '@':
        return Step::keyed(length, console::pcKeyFor(HostKey::named(KeyId::Insert, 0)));
      default:
        break;
    }
  }
  Numbers n;
  if (!parseNumbers(body, n)) return Step::none(length);
  if (final == 'R' && n.fields == 2 && n.value[0][0] > 1 && !n.present[0][1] && !n.present[1][1]) {
    // A cursor position report below row 1, where no key has this form.
    return Step::reply(
        length, CursorPosition{static_cast<int>(n.value[0][0]), static_cast<int>(n.value[1][0])});
  }
  if (final == 'u' && n.fields >= 1 && n.fields <= 3) {
    const unsigned mods = n.present[1][0] ? n.value[1][0] : 1;
    const unsigned event = n.present[1][1] ? n.value[1][1] : 1;
    if (event == kReleaseEvent) return Step::reply(length);
    return Step::keyed(length, numberedKey(n.value[0][0], n.value[0][1], mods, event));
  }
  if (final == '~' && n.fields == 3 && n.value[0][0] == 27) {
    return Step::keyed(length, numberedKey(n.value[2][0], 0, n.value[1][0], 1));
  }
  if (n.fields == 2 && n.present[1][0]) {
    // kitty adds Caps Lock and Num Lock to the modifier of its functional keys and may add an
    // event type; without them the sequence is one of the table's.
    if (n.present[1][1] && n.value[1][1] == kReleaseEvent) return Step::reply(length);
    const unsigned mods = n.value[1][0];
    if (mods == 0) return Step::none(length);
    const unsigned bits = (mods - 1) & ~kLockBits;
    if (bits > (kShift | kAlt | kCtrl)) return Step::none(length);
    if (bits == 0 && final != '~' && n.value[0][0] != 1) return Step::none(length);
    if (const KeySequence* s = canonicalSequence(n.value[0][0], bits, final))
      return Step::fromTable(length, *s);
  }
  return Step::none(length);
}

}  // namespace nightjar::protocol
