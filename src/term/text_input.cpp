/*
 * Edits and draws a single line of text held as code points, with a cursor and a window that
 * scrolls sideways. Text is cleaned on its way in, so the stored runes hold no control characters.
 * A key press first changes the runes or the cursor, and then the window's start is worked out
 * again so that the cursor stays in view. Cursor positions count code points, while the window is
 * measured in cells, as a rune may take up two cells or none.
 */
#include "term/text_input.hpp"

#include <algorithm>

#include "term/utf8.hpp"
#include "term/width.hpp"

namespace melko::term {
namespace {

// Tabs and line breaks need no mention, since Sanitize has turned them into blanks.
bool IsSpace(char32_t c) { return c == U' ' || c == 0x3000; }

// Keeps pasted text on one line: tabs and line breaks become blanks, while invalid bytes and other
// control characters are dropped. Of a pasted "ESC [31m" sequence the ESC goes and the visible
// "[31m" stays.
std::vector<char32_t> Sanitize(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedRune r = DecodeRune(text.substr(pos));
    pos += r.size;
    if (!r.valid) continue;
    if (r.rune == U'\t' || r.rune == U'\n' || r.rune == U'\r') {
      out.push_back(U' ');
      continue;
    }
    if (r.rune < 0x20 || (r.rune >= 0x7F && r.rune < 0xA0)) continue;
    out.push_back(r.rune);
  }
  return out;
}

}  // namespace

std::string TextInput::Value() const {
  std::string out;
  for (const char32_t r : runes_) AppendRune(out, r);
  return out;
}

void TextInput::SetValue(std::string_view text) {
  runes_ = Sanitize(text);
  // The limit counts code points, not bytes or cells; 0 or less means no limit.
  if (char_limit > 0 && static_cast<int>(runes_.size()) > char_limit)
    runes_.resize(static_cast<std::size_t>(char_limit));
  pos_ = Length();
  offset_ = VisibleOffset();
}

void TextInput::SetCursor(int position) {
  pos_ = std::clamp(position, 0, Length());
  offset_ = VisibleOffset();
}

void TextInput::Insert(std::string_view text) {
  std::vector<char32_t> add = Sanitize(text);
  if (char_limit > 0) {
    // With a limit of 10 and 8 runes present, pasting 5 inserts the first 2. The max covers a text
    // already longer than the limit.
    const int room = std::max(0, char_limit - Length());
    if (static_cast<int>(add.size()) > room) add.resize(static_cast<std::size_t>(room));
  }
  runes_.insert(runes_.begin() + pos_, add.begin(), add.end());
  pos_ += static_cast<int>(add.size());
}

// An empty or reversed range does nothing, so deleting at either end of the text needs no check by
// the caller. offset_ is not touched here; Update renews it.
void TextInput::DeleteRange(int from, int to) {
  from = std::clamp(from, 0, Length());
  to = std::clamp(to, 0, Length());
  if (from >= to) return;
  runes_.erase(runes_.begin() + from, runes_.begin() + to);
  pos_ = from;
}

// Skips blanks first, then the word: in "ab cd " it goes from 6 over the blank to 5 and on to 3.
int TextInput::WordStartBefore(int pos) const {
  while (pos > 0 && IsSpace(runes_[static_cast<std::size_t>(pos - 1)])) --pos;
  while (pos > 0 && !IsSpace(runes_[static_cast<std::size_t>(pos - 1)])) --pos;
  return pos;
}

// The mirror image: in "ab cd" it goes from 2 to 5, the end of the next word.
int TextInput::WordEndAfter(int pos) const {
  while (pos < Length() && IsSpace(runes_[static_cast<std::size_t>(pos)])) ++pos;
  while (pos < Length() && !IsSpace(runes_[static_cast<std::size_t>(pos)])) ++pos;
  return pos;
}

Cmd TextInput::Update(const Msg& msg) {
  if (!focused_) return Cmd();
  const KeyMsg* key = msg.As<KeyMsg>();
  if (key == nullptr) return Cmd();
  auto skip_marks_forward = [this](int p) {
    while (p < Length() && RuneWidth(runes_[static_cast<std::size_t>(p)]) == 0) ++p;
    return p;
  };
  // Steps from a zero-width mark back to its base, so both go together: with "e" plus a combining
  // accent and the cursor at 2, backspace starts at 1, steps to 0 and deletes both runes.
  auto skip_marks_backward = [this](int p) {
    while (p > 0 && RuneWidth(runes_[static_cast<std::size_t>(p)]) == 0 && p < Length()) --p;
    return p;
  };
  // Bindings are tried in order and typed text comes last, so a key bound to an action is not
  // inserted as well.
  if (keys.delete_character_backward.Matches(*key)) {
    if (pos_ > 0) DeleteRange(skip_marks_backward(pos_ - 1), pos_);
  } else if (keys.delete_character_forward.Matches(*key)) {
    if (pos_ < Length()) DeleteRange(pos_, skip_marks_forward(pos_ + 1));
  } else if (keys.delete_word_backward.Matches(*key)) {
    DeleteRange(WordStartBefore(pos_), pos_);
  } else if (keys.delete_word_forward.Matches(*key)) {
    DeleteRange(pos_, WordEndAfter(pos_));
  } else if (keys.delete_after_cursor.Matches(*key)) {
    DeleteRange(pos_, Length());
  } else if (keys.delete_before_cursor.Matches(*key)) {
    DeleteRange(0, pos_);
  } else if (keys.character_backward.Matches(*key)) {
    if (pos_ > 0) pos_ = skip_marks_backward(pos_ - 1);
  } else if (keys.character_forward.Matches(*key)) {
    if (pos_ < Length()) pos_ = skip_marks_forward(pos_ + 1);
  } else if (keys.word_backward.Matches(*key)) {
    pos_ = WordStartBefore(pos_);
  } else if (keys.word_forward.Matches(*key)) {
    pos_ = WordEndAfter(pos_);
  } else if (keys.line_start.Matches(*key)) {
    pos_ = 0;
  } else if (keys.line_end.Matches(*key)) {
    pos_ = Length();
  } else if (key->IsTyped()) {
    Insert(key->text);
  }
  offset_ = VisibleOffset();
  return Cmd();
}

// Starts from the previous offset, so the window moves no further than needed. With width 5 and
// ten narrow runes, a cursor at the end gives offset 6: four runes and the cursor's blank. After
// deleting back to seven runes, the second loop lowers it to 3, which fills the window again.
int TextInput::VisibleOffset() const {
  if (width <= 0) return 0;
  int offset = std::clamp(offset_, 0, pos_);
  // Cells from `offset` up to and including the cursor's cell (a blank one at the end of the text).
  auto cells = [this](int from) {
    int w = 0;
    for (int i = from; i < pos_; ++i) w += RuneWidth(runes_[static_cast<std::size_t>(i)]);
    w += pos_ < Length() ? std::max(1, RuneWidth(runes_[static_cast<std::size_t>(pos_)])) : 1;
    return w;
  };
  while (offset < pos_ && cells(offset) > width) ++offset;
  // Fill the room after the text's end with earlier characters instead of leaving it blank.
  while (offset > 0) {
    int total = 0;
    for (int i = offset - 1; i < Length(); ++i) total += RuneWidth(runes_[static_cast<std::size_t>(i)]);
    if (total + (pos_ == Length() ? 1 : 0) > width) break;
    --offset;
  }
  return offset;
}

std::string TextInput::View() const {
  std::string out = prompt_style.Render(prompt);
  if (runes_.empty() && !placeholder.empty()) {
    std::vector<char32_t> ph = Sanitize(placeholder);
    std::string first, rest;
    int used = 0;
    for (std::size_t i = 0; i < ph.size(); ++i) {
      const int w = RuneWidth(ph[i]);
      // width limits the text alone; the prompt comes on top of it.
      if (width > 0 && used + w > width) break;
      used += w;
      AppendRune(i == 0 ? first : rest, ph[i]);
    }
    if (focused_) return out + cursor_style.Render(first) + placeholder_style.Render(rest);
    return out + placeholder_style.Render(first + rest);
  }
  // Worked out afresh rather than read from offset_, so a width changed since the last key press
  // counts at once.
  const int offset = VisibleOffset();
  std::string before, under, after;
  int used = 0;
  for (int i = offset; i < Length(); ++i) {
    const char32_t r = runes_[static_cast<std::size_t>(i)];
    const int w = RuneWidth(r);
    if (width > 0 && used + w > width) break;
    used += w;
    if (i < pos_) {
      AppendRune(before, r);
    } else if (i == pos_) {
      AppendRune(under, r);
    } else {
      AppendRune(after, r);
    }
  }
  // Combining marks belong to the cell under the cursor.
  out += text_style.Render(before);
  if (!focused_) return out + text_style.Render(under + after);
  // Past the last rune the cursor needs a blank to be visible; VisibleOffset has counted a cell
  // for it.
  if (under.empty()) under = " ";
  return out + cursor_style.Render(under) + text_style.Render(after);
}

}  // namespace melko::term
