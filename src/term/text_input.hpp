// A one-line text input: prompt, placeholder, character limit, width, cursor and editing keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/cmd.hpp"
#include "term/key_binding.hpp"
#include "term/msg.hpp"
#include "term/style.hpp"

namespace melko::term {

// The editing keys of a text input.
struct TextInputKeyMap {
  KeyBinding character_forward = Binding({"right", "ctrl+f"}, "→", "forward");      // one character right
  KeyBinding character_backward = Binding({"left", "ctrl+b"}, "←", "backward");     // one character left
  KeyBinding word_forward = Binding({"alt+right", "ctrl+right", "alt+f"}, "", "");  // to the next word's end
  KeyBinding word_backward = Binding({"alt+left", "ctrl+left", "alt+b"}, "", "");   // to the word's start
  KeyBinding delete_word_backward = Binding({"alt+backspace", "ctrl+w"}, "", "");   // the word before
  KeyBinding delete_word_forward = Binding({"alt+delete", "alt+d"}, "", "");        // the word after
  KeyBinding delete_after_cursor = Binding({"ctrl+k"}, "", "");                     // to the end
  KeyBinding delete_before_cursor = Binding({"ctrl+u"}, "", "");                    // to the start
  KeyBinding delete_character_backward = Binding({"backspace", "ctrl+h"}, "", "");  // the character before
  KeyBinding delete_character_forward = Binding({"delete", "ctrl+d"}, "", "");      // the character under
  KeyBinding line_start = Binding({"home", "ctrl+a"}, "", "");                      // to the start
  KeyBinding line_end = Binding({"end", "ctrl+e"}, "", "");                         // to the end
};

// A one-line text input. Keys reach it through Update, and only while it has focus.
class TextInput {
 public:
  // Drawn before the text.
  std::string prompt = "> ";
  // Drawn, dimmed, while the text is empty.
  std::string placeholder;
  // Most characters the text may hold (0: no limit).
  int char_limit = 0;
  // Cells the text is shown in; longer text scrolls to keep the cursor in view (0: no limit).
  int width = 0;
  // Look of the prompt.
  Style prompt_style;
  // Look of the text.
  Style text_style;
  // Look of the placeholder.
  Style placeholder_style = Style().Foreground(Color::Hex("#6c6c6c"));
  // Look of the cell under the cursor.
  Style cursor_style = Style().Reverse();
  // The editing keys.
  TextInputKeyMap keys;

  // Takes keys from now on and shows the cursor.
  void Focus() { focused_ = true; }
  // Stops taking keys and hides the cursor.
  void Blur() { focused_ = false; }
  // True while the input has focus.
  bool Focused() const { return focused_; }

  // The text.
  std::string Value() const;
  // Replaces the text (controls dropped, cut to the limit) and puts the cursor at its end.
  void SetValue(std::string_view text);
  // Empties the text.
  void Reset() { SetValue(""); }

  // The cursor's position, in characters from the start.
  int Position() const { return pos_; }
  // Moves the cursor to `position`, kept within the text.
  void SetCursor(int position);
  // The number of characters in the text.
  int Length() const { return static_cast<int>(runes_.size()); }

  // Handles a key while focused: typed characters are inserted, editing keys edit. Never gives a command.
  Cmd Update(const Msg& msg);
  // The prompt and the visible part of the text, with the cursor when focused.
  std::string View() const;

 private:
  void Insert(std::string_view text);
  void DeleteRange(int from, int to);
  int WordStartBefore(int pos) const;
  int WordEndAfter(int pos) const;
  // The first character to show so that the cursor stays in view, starting from the last one shown.
  int VisibleOffset() const;

  std::vector<char32_t> runes_;
  int pos_ = 0;
  int offset_ = 0;  // first character shown when the text is wider than `width`
  bool focused_ = false;
};

}  // namespace melko::term
