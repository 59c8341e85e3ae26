/*
 * Turns raw terminal input into key and mouse messages, holding back an incomplete sequence until
 * more bytes or a timeout settle it. Feed appends to pending_, and Drain asks ParseOne for one
 * result at a time from its front; ParseOne branches to the escape parsers by the leading bytes.
 * The parsers keep no state: their final flag says whether they may ask for more input or must
 * decide now. pending_since_ starts the timeout, so a caller should wait no later than Deadline
 * and then call Expire, or a lone Esc stays unreported until the next Feed or Flush.
 */
#include "term/key_decoder.hpp"

#include <array>

#include "term/utf8.hpp"

namespace melko::term {
namespace {

constexpr char kEsc = '\x1b';
// Longest escape sequence we wait for; anything longer is noise.
constexpr std::size_t kMaxSequence = 32;

// The outcome of parsing the start of the input.
struct Parsed {
  std::size_t consumed = 0;  // bytes used; 0 with need_more
  std::optional<Msg> msg;    // the message, if the bytes make one
  bool need_more = false;    // the bytes may be the start of a longer sequence
};

Parsed NeedMore() { return Parsed{0, std::nullopt, true}; }
Parsed Drop(std::size_t n) { return Parsed{n, std::nullopt, false}; }
Parsed Give(std::size_t n, KeyMsg key) { return Parsed{n, Msg(std::move(key)), false}; }

KeyMsg Named(std::string name) { return KeyMsg{std::move(name), "", false}; }

// A key that already has Alt is returned unchanged, so the prefix is not added twice.
KeyMsg WithAlt(KeyMsg key) {
  if (key.alt) return key;
  key.alt = true;
  key.name = "alt+" + key.name;
  return key;
}

// Names for the modifier parameter of CSI sequences (1 + a bit set of shift 1, alt 2, ctrl 4, meta 8).
KeyMsg Modified(std::string_view base, int modifier) {
  // A modifier of 6 gives bits 5, shift plus ctrl, so "up" becomes "ctrl+shift+up". A value of 1
  // or less means no modifiers.
  const int bits = modifier > 1 ? modifier - 1 : 0;
  const bool shift = bits & 1;
  const bool alt = (bits & 2) || (bits & 8);
  const bool ctrl = bits & 4;
  std::string name;
  if (alt) name += "alt+";
  if (ctrl) name += "ctrl+";
  if (shift) name += "shift+";
  name += base;
  return KeyMsg{std::move(name), "", alt};
}

Parsed Control(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return Give(1, Named("ctrl+@"));
    case 0x09:
      return Give(1, Named("tab"));
    case 0x0D:
      return Give(1, Named("enter"));
    case 0x1B:
      return Give(1, Named("esc"));
    case 0x1C:
      return Give(1, Named("ctrl+\\"));
    case 0x1D:
      return Give(1, Named("ctrl+]"));
    case 0x1E:
      return Give(1, Named("ctrl+^"));
    case 0x1F:
      return Give(1, Named("ctrl+_"));
    case 0x7F:
      return Give(1, Named("backspace"));
    default:
      break;
  }
  // Tab (0x09) and enter (0x0D) fall in this range too but were named above. For the rest the byte
  // is the letter's place in the alphabet: 0x03 gives 'a' + 3 - 1, so "ctrl+c".
  if (byte >= 0x01 && byte <= 0x1A) return Give(1, Named(std::string("ctrl+") + static_cast<char>('a' + byte - 1)));
  return Drop(1);
}

// Splits at semicolons and marks an empty field with -1, so ParamAt can put a default there: ";5"
// gives {-1, 5}, and an empty text gives {-1}.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing the int.
      if (value > 100000) value = 100000;
      any = true;
    } else if (c == ';') {
      out.push_back(any ? value : -1);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : -1);
  return out;
}

int ParamAt(const std::vector<int>& params, std::size_t i, int fallback) {
  return i < params.size() && params[i] >= 0 ? params[i] : fallback;
}

// Reads "code;column;line", where the position counts from 1 and the message counts from 0. In the
// code, the low two bits pick the button, 4, 8 and 16 are modifiers, 32 is motion and 64 is the
// wheel. For example "0;10;5" ending in 'M' is a left press at x 9, y 4, and code 65 is wheel
// down.
std::optional<MouseMsg> SgrMouse(std::string_view params, char final) {
  const std::vector<int> p = Parameters(params);
  if (p.size() != 3) return std::nullopt;
  const int code = ParamAt(p, 0, 0);
  MouseMsg m;
  m.x = ParamAt(p, 1, 1) - 1;
  m.y = ParamAt(p, 2, 1) - 1;
  m.shift = code & 4;
  m.alt = code & 8;
  m.ctrl = code & 16;
  const int button = code & 3;
  if (code & 64) {
    constexpr std::array wheels = {MouseButton::kWheelUp, MouseButton::kWheelDown, MouseButton::kWheelLeft,
                                   MouseButton::kWheelRight};
    m.button = wheels[static_cast<std::size_t>(button)];
    m.action = MouseAction::kPress;
    return m;
  }
  constexpr std::array buttons = {MouseButton::kLeft, MouseButton::kMiddle, MouseButton::kRight, MouseButton::kNone};
  m.button = buttons[static_cast<std::size_t>(button)];
  // Motion is tested first, so a drag report counts as motion whichever final letter it has.
  m.action = (code & 32) ? MouseAction::kMotion : final == 'm' ? MouseAction::kRelease : MouseAction::kPress;
  return m;
}

// Each byte is sent with 32 added to keep it out of the control range, and positions also count
// from 1, hence 33: a cx of 33 is column 0.
MouseMsg X10Mouse(unsigned char cb, unsigned char cx, unsigned char cy) {
  const int code = cb - 32;
  MouseMsg m;
  m.x = cx - 33;
  m.y = cy - 33;
  m.shift = code & 4;
  m.alt = code & 8;
  m.ctrl = code & 16;
  const int button = code & 3;
  if (code & 64) {
    constexpr std::array wheels = {MouseButton::kWheelUp, MouseButton::kWheelDown, MouseButton::kWheelLeft,
                                   MouseButton::kWheelRight};
    m.button = wheels[static_cast<std::size_t>(button)];
  } else if (button == 3) {
    // This form reports a release without saying which button was let go.
    m.button = MouseButton::kNone;
    m.action = MouseAction::kRelease;
  } else {
    constexpr std::array buttons = {MouseButton::kLeft, MouseButton::kMiddle, MouseButton::kRight};
    m.button = buttons[static_cast<std::size_t>(button)];
    m.action = (code & 32) ? MouseAction::kMotion : MouseAction::kPress;
  }
  return m;
}

// Maps the number of a "CSI number ~" sequence to a key, so "3;5~" becomes "ctrl+delete". Unknown
// numbers give nothing, and the caller then drops the sequence.
std::optional<KeyMsg> TildeKey(int number, int modifier) {
  std::string_view base;
  switch (number) {
    case 1:
    case 7:
      base = "home";
      break;
    case 2:
      base = "insert";
      break;
    case 3:
      base = "delete";
      break;
    case 4:
    case 8:
      base = "end";
      break;
    case 5:
      base = "pgup";
      break;
    case 6:
      base = "pgdown";
      break;
    case 11:
      base = "f1";
      break;
    case 12:
      base = "f2";
      break;
    case 13:
      base = "f3";
      break;
    case 14:
      base = "f4";
      break;
    case 15:
      base = "f5";
      break;
    case 17:
      base = "f6";
      break;
    case 18:
      base = "f7";
      break;
    case 19:
      base = "f8";
      break;
    case 20:
      base = "f9";
      break;
    case 21:
      base = "f10";
      break;
    case 23:
      base = "f11";
      break;
    case 24:
      base = "f12";
      break;
    default:
      return std::nullopt;
  }
  return Modified(base, modifier);
}

std::optional<KeyMsg> LetterKey(char final, int modifier) {
  std::string_view base;
  switch (final) {
    case 'A':
      base = "up";
      break;
    case 'B':
      base = "down";
      break;
    case 'C':
      base = "right";
      break;
    case 'D':
      base = "left";
      break;
    case 'H':
      base = "home";
      break;
    case 'F':
      base = "end";
      break;
    case 'P':
      base = "f1";
      break;
    case 'Q':
      base = "f2";
      break;
    case 'R':
      base = "f3";
      break;
    case 'S':
      base = "f4";
      break;
    case 'Z':
      return Modified("shift+tab", modifier);
    default:
      return std::nullopt;
  }
  return Modified(base, modifier);
}

// Declared ahead because ParseEscape calls it for the key that follows an Esc.
Parsed ParseOne(std::string_view in, bool final);

// "ESC [" ... final byte.
Parsed ParseCsi(std::string_view in, bool final) {
  std::size_t i = 2;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    // Drops the bytes before the unexpected one and leaves that one in place to start afresh: in
    // "ESC [ 1 ESC [ A" three bytes go and the up key still comes through.
    if (c < 0x20 || c > 0x3F || i >= kMaxSequence) return Drop(i);  // not a sequence we know the shape of
    ++i;
  }
  if (i >= in.size()) {
    if (!final) return NeedMore();
    // Takes only the two leading bytes; parameter bytes already received are then decoded as
    // ordinary keys.
    return Give(2, WithAlt(Key("[")));  // Alt+[ after all
  }
  const char last = in[i];
  const std::string_view params = in.substr(2, i - 2);
  const std::size_t length = i + 1;

  if (last == 'M' && params.empty()) {  // X10 mouse: three raw bytes follow
    // The three bytes can hold any value, so they are counted rather than scanned for a final
    // byte.
    if (in.size() < length + 3) {
      if (!final) return NeedMore();
      // Dropping the whole remainder keeps half a mouse report from turning into typed characters.
      return Drop(in.size());
    }
    return Parsed{length + 3,
                  Msg(X10Mouse(static_cast<unsigned char>(in[length]), static_cast<unsigned char>(in[length + 1]),
                               static_cast<unsigned char>(in[length + 2]))),
                  false};
  }
  // Must come before the range check below, which would drop this form too because '<' sorts just
  // after ';'.
  if (!params.empty() && params[0] == '<') {
    if (last != 'M' && last != 'm') return Drop(length);
    if (auto mouse = SgrMouse(params.substr(1), last)) return Parsed{length, Msg(*mouse), false};
    return Drop(length);
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return Drop(length);  // private sequences

  const std::vector<int> p = Parameters(params);
  if (last == '~') {
    if (auto key = TildeKey(ParamAt(p, 0, 0), ParamAt(p, 1, 1))) return Give(length, std::move(*key));
    return Drop(length);  // includes the bracketed-paste markers 200~ and 201~
  }
  // "ESC [ 1;5C" has modifier 5, so it becomes "ctrl+right"; "ESC [ A" has no second parameter and
  // falls back to 1, plain "up".
  if (auto key = LetterKey(last, ParamAt(p, 1, 1))) return Give(length, std::move(*key));
  return Drop(length);  // focus reports and keys we have no name for
}

// "ESC O" followed by one byte (cursor keys in application mode, F1-F4).
Parsed ParseSs3(std::string_view in, bool final) {
  if (in.size() < 3) {
    if (!final) return NeedMore();
    return Give(2, WithAlt(Key("O")));
  }
  const char c = in[2];
  if (c == 'M') return Give(3, Named("enter"));
  // LetterKey is shared with the CSI form, but its 'Z' (shift+tab) is not accepted here.
  if (auto key = LetterKey(c, 1); key && c != 'Z') return Give(3, std::move(*key));
  return Drop(3);
}

Parsed ParseEscape(std::string_view in, bool final) {
  // A lone Esc may be the key itself or the first byte of a sequence, and only the lack of further
  // bytes tells them apart.
  if (in.size() == 1) {
    if (!final) return NeedMore();
    return Give(1, Named("esc"));
  }
  if (in[1] == '[') return ParseCsi(in, final);
  if (in[1] == 'O') return ParseSs3(in, final);
  // Two Escs may still grow into Alt with a special key: "ESC ESC [ A" becomes "alt+up".
  if (in[1] == kEsc && in.size() == 2) {
    if (!final) return NeedMore();
    return Give(2, WithAlt(Named("esc")));
  }
  // Esc in front of any other key is that key with Alt.
  Parsed inner = ParseOne(in.substr(1), final);
  // Nothing is consumed here, so the leading Esc stays pending and the whole sequence is parsed
  // again once more bytes arrive.
  if (inner.need_more) return inner;
  inner.consumed += 1;
  if (inner.msg) {
    // Only keys gain Alt; a mouse message passes through as it is.
    if (const KeyMsg* key = inner.msg->As<KeyMsg>()) inner.msg = Msg(WithAlt(*key));
  }
  return inner;
}

// Needs a non-empty input, as it reads the first byte straight away.
Parsed ParseOne(std::string_view in, bool final) {
  const auto lead = static_cast<unsigned char>(in[0]);
  if (lead == 0x1B) return ParseEscape(in, final);
  if (lead < 0x20 || lead == 0x7F) return Control(lead);
  const DecodedRune r = DecodeRune(in);
  // A multi-byte character can be split between two reads, so its first bytes wait for the rest.
  if (r.incomplete) {
    if (!final) return NeedMore();
    return Drop(in.size());
  }
  if (!r.valid) return Drop(r.size);
  if (r.rune >= 0x80 && r.rune < 0xA0) return Drop(r.size);  // C1 controls
  std::string text(in.substr(0, r.size));
  return Give(r.size, KeyMsg{text, text, false});
}

}  // namespace

KeyDecoder::KeyDecoder(std::chrono::milliseconds escape_timeout) : timeout_(escape_timeout) {}

// With final false it stops at the first incomplete sequence and keeps those bytes; with final
// true it goes on until pending_ is empty.
void KeyDecoder::Drain(bool final, std::vector<Msg>& out) {
  while (!pending_.empty()) {
    const Parsed p = ParseOne(pending_, final);
    if (p.need_more) {
      if (!final) break;
      pending_.erase(0, 1);
      continue;
    }
    // At least one byte goes on each pass, so the loop ends even if a parser reports nothing
    // consumed.
    pending_.erase(0, p.consumed == 0 ? 1 : p.consumed);
    if (p.msg) out.push_back(*p.msg);
  }
}

std::vector<Msg> KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  // Overdue bytes are settled before the new ones are added. Otherwise an Esc pressed long ago
  // would join the next key, and "a" would arrive as "alt+a".
  std::vector<Msg> out = Expire(now);
  if (bytes.empty()) return out;
  if (pending_.empty()) pending_since_ = now;
  const std::size_t before = pending_.size();
  pending_.append(bytes);
  Drain(false, out);
  // When something was decoded, what is left began in this read; otherwise the earlier sequence's clock runs on.
  if (!pending_.empty() && pending_.size() < before + bytes.size()) pending_since_ = now;
  return out;
}

// No value means nothing is waiting, so the caller has no timeout to keep.
std::optional<KeyDecoder::Clock::time_point> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pending_since_ + timeout_;
}

std::vector<Msg> KeyDecoder::Expire(Clock::time_point now) {
  std::vector<Msg> out;
  if (!pending_.empty() && now >= pending_since_ + timeout_) Drain(true, out);
  return out;
}

// Decides whatever is pending at once, without looking at the clock.
std::vector<Msg> KeyDecoder::Flush() {
  std::vector<Msg> out;
  Drain(true, out);
  return out;
}

}  // namespace melko::term
