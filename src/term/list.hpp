// The list widget: entries with a title and a description line, a cursor, pages, a title with a status
// message, fuzzy filtering and help.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "term/cmd.hpp"
#include "term/fuzzy.hpp"
#include "term/help.hpp"
#include "term/item.hpp"
#include "term/key_binding.hpp"
#include "term/msg.hpp"
#include "term/paginator.hpp"
#include "term/style.hpp"
#include "term/text_input.hpp"

namespace melko::term {

// Where the filter stands.
enum class FilterState {
  kUnfiltered,     // all entries shown
  kFiltering,      // the filter is being typed; entries narrow as it changes
  kFilterApplied,  // the filter was accepted; only matching entries shown
};

// The list's own keys.
struct ListKeyMap {
  KeyBinding cursor_up = Binding({"up", "k"}, "↑/k", "up");                           // cursor one up
  KeyBinding cursor_down = Binding({"down", "j"}, "↓/j", "down");                     // cursor one down
  KeyBinding prev_page = Binding({"left", "h", "pgup"}, "←/h/pgup", "prev page");     // page back
  KeyBinding next_page = Binding({"right", "l", "pgdown"}, "→/l/pgdn", "next page");  // page on
  KeyBinding go_to_start = Binding({"home", "g"}, "g/home", "go to start");           // first entry
  KeyBinding go_to_end = Binding({"end", "G"}, "G/end", "go to end");                 // last entry
  KeyBinding filter = Binding({"/"}, "/", "filter");                                  // start filtering
  KeyBinding clear_filter = Binding({"esc"}, "esc", "clear filter");                  // drop the filter
  KeyBinding cancel_while_filtering = Binding({"esc"}, "esc", "cancel");              // stop typing, drop
  KeyBinding accept_while_filtering = Binding({"enter"}, "enter", "apply filter");    // stop typing, keep
  KeyBinding show_full_help = Binding({"?"}, "?", "more");                            // open full help
  KeyBinding close_full_help = Binding({"?"}, "?", "close help");                     // close full help
  KeyBinding quit = Binding({"q", "esc"}, "q", "quit");                               // quit the program
  KeyBinding force_quit = Binding({"ctrl+c"}, "ctrl+c", "force quit");                // quit, always
};

// How the list is drawn.
struct ListStyles {
  // The title, as a label on a coloured background.
  Style title = Style().Padding(0, 1).Background(Color::Hex("#5f5fd7")).Foreground(Color::Hex("#ffffd7"));
  Style status_message = Style().Foreground(Color::Hex("#04b575"));  // the message beside the title
  Style status_bar = Style().Foreground(Color::Hex("#808080"));      // the entry count
  Style no_items = Style().Foreground(Color::Hex("#626262"));        // shown when there is nothing to list
  Style normal_title = Style().Foreground(Color::Hex("#dddddd"));    // an entry's first line
  Style normal_desc = Style().Foreground(Color::Hex("#808080"));     // an entry's second line
  Style selected_title = Style().Foreground(Color::Hex("#ee6ff8"));  // the selected entry's first line
  Style selected_desc = Style().Foreground(Color::Hex("#ad58b4"));   // the selected entry's second line
  Style selected_mark = Style().Foreground(Color::Hex("#ad58b4"));   // the bar left of the selected entry
  Style match = Style().Underline();                                 // characters the filter matched
  Style filter_prompt = Style().Foreground(Color::Hex("#ecfd65"));   // "Filter: "
};

// A list of entries shown a page at a time. Keys reach it through Update; the default keys are in ListKeyMap.
// The layout, top to bottom: the title line (title and status message, or the filter prompt while filtering),
// the entry count, the entries (a title line and a description line each, a blank line between entries),
// the page indicator, and the help.
class List {
 public:
  // An empty list, sized 0 x 0 until SetSize.
  List();
  // A list of `items` sized `width` x `height`.
  List(std::vector<Item> items, int width, int height);

  // --- Entries -------------------------------------------------------------------------------------------
  // Replaces all entries; the filter is applied again and the cursor stays where it was, as far as it can.
  void SetItems(std::vector<Item> items);
  // Puts `more` after the entries, as SetItems with them appended would.
  void AppendItems(std::vector<Item> more);
  // All entries, whatever the filter shows.
  const std::vector<Item>& Items() const { return *items_; }
  // The entries the filter lets through, in the order shown (all entries when unfiltered).
  std::vector<Item> VisibleItems() const;
  // Number of entries the filter lets through.
  int VisibleCount() const;
  // The entry under the cursor, or nullptr when nothing is shown.
  const Item* SelectedItem() const;
  // The position of the entry under the cursor among the shown entries: Page() * PerPage() + Cursor().
  int Index() const;
  // The position in Items() of the entry under the cursor, or -1 when nothing is shown.
  int GlobalIndex() const;
  // Puts the cursor on the shown entry at `index` (kept within the shown entries), on the page that holds it.
  void Select(int index);

  // --- Cursor and pages ----------------------------------------------------------------------------------
  // The cursor's row on the current page, from 0.
  int Cursor() const { return cursor_; }
  // The current page, from 0.
  int Page() const { return paginator_.Page(); }
  // Entries per page.
  int PerPage() const { return paginator_.PerPage(); }
  // Number of pages.
  int TotalPages() const { return paginator_.TotalPages(); }
  // The paginator itself (page indicator settings).
  const Paginator& paginator() const { return paginator_; }
  // Cursor one entry up, to the previous page's last entry from the top row.
  void CursorUp();
  // Cursor one entry down, to the next page's first entry from the bottom row.
  void CursorDown();
  // One page back; the cursor keeps its row as far as the page has entries.
  void PrevPage();
  // One page on; the cursor keeps its row as far as the page has entries.
  void NextPage();
  // The first entry.
  void GoToStart();
  // The last entry.
  void GoToEnd();

  // --- Size, title, status -------------------------------------------------------------------------------
  // Sets the size the list is drawn in; entries per page follow from the height.
  void SetSize(int width, int height);
  // Columns.
  int Width() const { return width_; }
  // Lines.
  int Height() const { return height_; }
  // Sets the title.
  void SetTitle(std::string title) { title_ = std::move(title); }
  // The title.
  const std::string& Title() const { return title_; }
  // Sets the message shown beside the title; it stays until replaced.
  // A message too long for the title line wraps onto lines of its own under the title.
  void SetStatusMessage(std::string message);
  // The message shown beside the title.
  const std::string& StatusMessage() const { return status_message_; }
  // What the list says when it has no entries (unfiltered); "No items." until set.
  void SetEmptyText(std::string text) { empty_text_ = std::move(text); }
  // Entries for which `marker` holds get a mark before their title (nullptr: none).
  void SetMarker(std::function<bool(const Item&)> marker) { marker_ = std::move(marker); }

  // --- Filter --------------------------------------------------------------------------------------------
  // Where the filter stands.
  FilterState GetFilterState() const { return filter_state_; }
  // True while the filter is being typed.
  bool SettingFilter() const { return filter_state_ == FilterState::kFiltering; }
  // The filter text.
  std::string FilterValue() const { return filter_input_.Value(); }
  // Drops the filter and shows all entries, cursor on the first.
  void ResetFilter();

  // --- Keys and help -------------------------------------------------------------------------------------
  // The list's keys; change them to rebind or switch actions off.
  ListKeyMap keys;
  // Switches the quit bindings off, so no key of the list ends the program.
  void DisableQuitKeybindings();
  // Entries added to the short help, between the list's own entries and the help toggle.
  void SetAdditionalShortHelpKeys(std::function<std::vector<KeyBinding>()> fn) { additional_short_ = std::move(fn); }
  // Entries added to the full help, as columns after the list's own.
  void SetAdditionalFullHelpKeys(std::function<std::vector<KeyBinding>()> fn) { additional_full_ = std::move(fn); }
  // The short help: cursor and filter entries, quit (when enabled), the additional entries, the help toggle.
  // While the filter is typed only its accept and cancel entries.
  std::vector<KeyBinding> ShortHelp() const;
  // The full help in columns: movement, filter, help toggle and quit, then the additional entries.
  // While the filter is typed only its accept and cancel entries.
  std::vector<std::vector<KeyBinding>> FullHelp() const;
  // True while the full help is shown.
  bool ShowingFullHelp() const { return full_help_; }
  // Shows or hides the full help.
  void SetShowFullHelp(bool show);

  // --- Model ---------------------------------------------------------------------------------------------
  // Handles a message: keys move the cursor and pages, filter and toggle help. Gives the quit command for a
  // quit key (while those are enabled), else nothing.
  Cmd Update(const Msg& msg);
  // The list drawn in its size: exactly Height() lines of Width() cells once sized.
  std::string View() const;

  // How the list is drawn.
  ListStyles styles;
  // How the help is drawn.
  Help help;

 private:
  void Refilter();
  void UpdatePagination();
  int HelpHeight() const;
  // The full help's lines as they fit the width: columns side by side where they fit, fewer and longer
  // ones where they do not.
  std::vector<std::string> FullHelpLines() const;
  // Lines the full help may take: what is left when the title, the count, the page indicator and one
  // entry have their room.
  int FullHelpRoom() const;
  // Lines the status message takes under the title (0 when it fits beside it).
  std::vector<std::string> MessageLines() const;
  int message_lines_ = 0;
  int help_scroll_ = 0;  // the first full-help line shown, when it does not fit
  Cmd HandleBrowsing(const KeyMsg& key);
  Cmd HandleFiltering(const KeyMsg& key);
  std::string TitleLine() const;
  std::string StatusLine() const;
  void AppendEntries(std::vector<std::string>& lines) const;

  // Shared and never changed in place, so copies of a list (models are values) cost next to nothing.
  std::shared_ptr<const std::vector<Item>> items_;
  // FilterValue() of every entry, made when a filter first needs it (shared by the copies of the list).
  mutable std::shared_ptr<const std::vector<std::string>> filter_values_;
  const std::vector<std::string>& FilterValues() const;
  std::optional<std::vector<FuzzyMatch>> matches_;  // the shown entries while a filter is set
  Paginator paginator_;
  int cursor_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string title_ = "List";
  std::string status_message_;
  std::string empty_text_ = "No items.";
  std::function<bool(const Item&)> marker_;
  FilterState filter_state_ = FilterState::kUnfiltered;
  TextInput filter_input_;
  bool full_help_ = false;
  std::function<std::vector<KeyBinding>()> additional_short_;
  std::function<std::vector<KeyBinding>()> additional_full_;
};

}  // namespace melko::term
