/*
 * Shows a framed list over the screen and runs it as a modal loop until Enter or Esc. The engine
 * works on its own copy of the items, sorted if asked, and keeps the caller's numbering beside it
 * so that the answer refers to the original order. Each key is turned into an action, the action
 * moves the view or the bar, and the scroll bar is redrawn from the new position. The view's first
 * item, the bar's row and the current item are shared state that the movement methods must change
 * together. Typed characters build a search text shown on the bottom frame line.
 */
#include "menu/pick_list.h"

#include <algorithm>
#include <numeric>

#include "menu/screen/screen_services.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

// What a key asks for; kNone stands for a key without a meaning here and ends in the refusal tone.
enum class MenuAction : uint8_t {
  kNone = 0,
  kUp = 1,
  kDown = 2,
  kPageUp = 3,
  kPageDown = 4,
  kCancel = 5,
  kChoose = 6,
  kFirst = 7,
  kLast = 8,
  kSearchChar = 9,
  kSearchReset = 10,
};

constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;
constexpr int kRefusedToneHz = 400;
constexpr int kRefusedToneTicks = 2;

// The cast to unsigned puts bytes above 127 after the letters whatever the sign of char; 'b' (98)
// becomes 66 and so equals 'B'.
uint8_t FoldLetter(char c) {
  const auto b = static_cast<uint8_t>(c);
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

// Byte order with a-z counted as A-Z; a text that begins the other is smaller.
bool SortsBefore(const Text& a, const Text& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return FoldLetter(x) < FoldLetter(y); });
}

class PickListEngine {
 public:
  PickListEngine(Services& services, const std::vector<Text>& items, int16_t sortOrder,
                 const WindowRecord& window, uint8_t showScrollBar, uint8_t highlightAttr);

  int16_t Run(std::string_view title);

 private:
  MenuAction ReadMenuKey(Text& key);
  void DrawMenuItems();
  void ShowSelection();
  void EraseSearchText(size_t length);

  void Up();
  void Down();
  void PageUp();
  void PageDown();
  void First();
  void Last();
  void Search(char c);
  void Beep();

  void PaintBar(uint8_t attr);
  // Repaints the bar delta rows away; attribute bytes only.
  void MoveBar(int delta);
  void ShowScrollBar();
  void WriteAt(int row, int column, std::string_view text);
  int Count() const { return static_cast<int>(items_.size()); }
  // The search text shown on the frame line stops short of the arrows.
  size_t SearchRoom() const { return innerWidth_ > 2 ? innerWidth_ - 2u : 0u; }

  Services& services_;
  WindowRecord window_;
  std::vector<Text> items_;
  // Slot i holds the 1-based number that items_[i] had in the caller's list; it must be rearranged
  // whenever items_ is.
  std::vector<int16_t> callerNumbers_;
  uint8_t showScrollBar_;
  uint8_t highlightAttr_;

  uint8_t innerWidth_ = 0;
  int16_t visibleRows_ = 0;
  // 1-based, and current_ == firstVisible_ + cursorRow_ - 1 holds between actions: with
  // firstVisible_ 6 and cursorRow_ 3 the current item is 8. A method that changes one of the three
  // must adjust another.
  int16_t firstVisible_ = 1;
  int16_t current_ = 1;
  uint8_t cursorRow_ = 1;
  // Wherever this goes back to false the shown text is erased too, so a new search starts on a
  // clean frame line. searchText_ itself is kept, because its length says how much to erase.
  bool searching_ = false;
  Text searchText_;
  // The bottom frame line's character, read from (bottom, right - 3) as soon
  // as the frame is drawn: a long search text may cover that cell later.
  uint8_t frameChar_ = ' ';
};

PickListEngine::PickListEngine(Services& services, const std::vector<Text>& items,
                               int16_t sortOrder, const WindowRecord& window,
                               uint8_t showScrollBar, uint8_t highlightAttr)
    : services_(services),
      window_(window),
      items_(items),
      showScrollBar_(showScrollBar),
      highlightAttr_(highlightAttr) {
  callerNumbers_.resize(items_.size());
  std::iota(callerNumbers_.begin(), callerNumbers_.end(), int16_t{1});

  // A right edge of 0 asks for a width fitted to the items; any other value is taken as given and
  // longer items are cut when drawn.
  if (window_.right != 0) {
    innerWidth_ = static_cast<uint8_t>(window_.right - window_.left - 1);
  } else {
    size_t w = 0;
    for (const Text& item : items_) {
      if (item.size() > w) w = item.size() + 1;
    }
    // With w = 11 and left = 4, right becomes 17 and the inner width 12, the same right - left - 1
    // that the fixed-width branch computes.
    window_.right = static_cast<uint8_t>(window_.left + w + 2);
    innerWidth_ = static_cast<uint8_t>(w + 1);
  }

  if (sortOrder != 0) {
    // Stable, so items that compare equal keep the caller's order either way.
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      // Descending order swaps the arguments instead of negating the result: a negated test would
      // be true for equal items, which the sort does not allow.
      return sortOrder > 0 ? SortsBefore(items_[a], items_[b]) : SortsBefore(items_[b], items_[a]);
    });
    std::vector<Text> sorted;
    sorted.reserve(items_.size());
    for (size_t i = 0; i < order.size(); ++i) {
      sorted.push_back(std::move(items_[order[i]]));
      // Items C, A, B in ascending order give order 1, 2, 0 and therefore caller numbers 2, 3, 1.
      callerNumbers_[i] = static_cast<int16_t>(order[i] + 1);
    }
    items_ = std::move(sorted);
  }

  // The frame takes the top and bottom rows: top 5 and bottom 16 leave 10 rows. A shorter list
  // lowers the count, so each visible row has an item behind it.
  const int rows = window_.bottom - window_.top - 1;
  visibleRows_ = static_cast<int16_t>(std::min(Count(), rows));
}

int16_t PickListEngine::Run(std::string_view title) {
  // Taken before the window is opened and set again after it is closed, since the drawing in
  // between changes the current colour.
  const uint8_t savedColour = services_.console.CurrentAttribute();
  ScreenImage saved;
  OpenWindow(services_, window_, title, saved);
  frameChar_ = services_.console.ReadCharacter(window_.bottom, window_.right - 3);
  DrawMenuItems();
  ShowSelection();
  ShowScrollBar();

  int16_t result = -1;
  for (;;) {
    Text key;
    const MenuAction action = ReadMenuKey(key);
    if (action == MenuAction::kChoose) {
      // current_ counts in the sorted list, so it is translated back to the caller's number.
      result = callerNumbers_[current_ - 1];
      break;
    }
    if (action == MenuAction::kCancel) {
      result = -1;
      break;
    }
    switch (action) {
      case MenuAction::kUp: Up(); break;
      case MenuAction::kDown: Down(); break;
      case MenuAction::kPageUp: PageUp(); break;
      case MenuAction::kPageDown: PageDown(); break;
      case MenuAction::kFirst: First(); break;
      case MenuAction::kLast: Last(); break;
      case MenuAction::kSearchChar: Search(key[0]); break;
      // Backspace drops the whole search text, not its last character; the bar stays on the item
      // found so far.
      case MenuAction::kSearchReset:
        searching_ = false;
        EraseSearchText(searchText_.size());
        break;
      default: Beep(); break;
    }
    ShowScrollBar();
  }

  CloseWindow(services_, saved);
  SetAttribute(services_, savedColour);
  return result;
}

MenuAction PickListEngine::ReadMenuKey(Text& key) {
  key = services_.console.WaitForKey();
  // Cursor and function keys arrive as two bytes, a zero and then the scan code. Such a key ends a
  // running search even when it has no action here, so the next letter begins a new one.
  if (key.size() == 2 && key[0] == '\0') {
    if (searching_) {
      searching_ = false;
      EraseSearchText(searchText_.size());
    }
    switch (static_cast<uint8_t>(key[1])) {
      case scan::kUp: return MenuAction::kUp;
      case scan::kDown: return MenuAction::kDown;
      case scan::kPgUp: return MenuAction::kPageUp;
      case scan::kPgDn: return MenuAction::kPageDown;
      case scan::kHome: return MenuAction::kFirst;
      case scan::kEnd: return MenuAction::kLast;
      default: return MenuAction::kNone;
    }
  }
  const auto c = static_cast<uint8_t>(key[0]);
  if (c == 27) return MenuAction::kCancel;
  if (c == 13) return MenuAction::kChoose;
  if (c == 8) return MenuAction::kSearchReset;
  if (c >= 32 && c <= 126) return MenuAction::kSearchChar;
  return MenuAction::kNone;
}

void PickListEngine::DrawMenuItems() {
  SetAttribute(services_, window_.fillAttr);
  const Text blanks(innerWidth_, ' ');
  const size_t room = innerWidth_ > 0 ? innerWidth_ - 1u : 0u;
  for (int r = 1; r <= visibleRows_; ++r) {
    const int row = window_.top + r;
    // The row is blanked first, or a short item would leave the tail of the longer one it
    // replaces.
    WriteAt(row, window_.left + 1, blanks);
    // Both numbers are 1-based, hence the 2: first item 1 and row 1 give index 0.
    const Text& item = items_[firstVisible_ + r - 2];
    WriteAt(row, window_.left + 1, " " + item.substr(0, room));
  }
}

// Needed after each DrawMenuItems, which rewrites the rows in the fill colour and so wipes the
// bar.
void PickListEngine::ShowSelection() {
  PaintBar(highlightAttr_);
  SetAttribute(services_, window_.frameAttr);
  const char frame = static_cast<char>(frameChar_);
  const bool moreAbove = firstVisible_ > 1;
  // The left side is the last item in view: with 20 items and 10 rows, first item 11 gives 20 and
  // no down arrow.
  const bool moreBelow = firstVisible_ + visibleRows_ - 1 < Count();
  WriteAt(window_.bottom, window_.right - 2, Text(1, moreAbove ? char(kUpArrow) : frame));
  WriteAt(window_.bottom, window_.right - 1, Text(1, moreBelow ? char(kDownArrow) : frame));
}

void PickListEngine::EraseSearchText(size_t length) {
  SetAttribute(services_, window_.frameAttr);
  // Only the part that was shown is overwritten; a search text may grow longer than the frame line
  // has room for.
  length = std::min(length, SearchRoom());
  if (length == 0) return;
  WriteAt(window_.bottom, window_.left + 1, Text(length, static_cast<char>(frameChar_)));
}

// The bar moves within the view until it stands on the top row; from there the view scrolls by one
// item and the bar stays. At the first item nothing happens.
void PickListEngine::Up() {
  if (cursorRow_ == 1) {
    if (current_ > 1) {
      --firstVisible_;
      --current_;
      DrawMenuItems();
      ShowSelection();
    }
  } else {
    MoveBar(-1);
  }
}

void PickListEngine::Down() {
  if (cursorRow_ == visibleRows_) {
    if (current_ < Count()) {
      ++firstVisible_;
      ++current_;
      DrawMenuItems();
      ShowSelection();
    }
  } else {
    MoveBar(1);
  }
}

void PickListEngine::PageUp() {
  if (firstVisible_ <= 1) return;
  const int first = firstVisible_ - visibleRows_;
  // Less than a full page remains above: with 10 rows, first item 6 and bar row 3, the view goes
  // to 1 and the current item from 8 to 3. The bar keeps its row in both branches.
  if (first < 1) {
    firstVisible_ = 1;
    current_ = cursorRow_;
  } else {
    firstVisible_ = static_cast<int16_t>(first);
    current_ = static_cast<int16_t>(current_ - visibleRows_);
  }
  DrawMenuItems();
  ShowSelection();
}

void PickListEngine::PageDown() {
  // The largest first item that still fills the view: 25 items in 10 rows give 16. Paging from 1
  // goes to 11 and then stops at 16 instead of 21.
  const int lastPage = Count() - visibleRows_ + 1;
  if (lastPage <= firstVisible_) return;
  const int first = firstVisible_ + visibleRows_;
  if (first + visibleRows_ > Count()) {
    firstVisible_ = static_cast<int16_t>(lastPage);
    current_ = static_cast<int16_t>(Count() - visibleRows_ + cursorRow_);
  } else {
    firstVisible_ = static_cast<int16_t>(first);
    current_ = static_cast<int16_t>(current_ + visibleRows_);
  }
  DrawMenuItems();
  ShowSelection();
}

void PickListEngine::First() {
  if (current_ == 1) return;
  // Must come before cursorRow_ changes, because PaintBar finds the row through it. When the view
  // need not scroll, nothing else would remove the old bar.
  PaintBar(window_.fillAttr);
  if (firstVisible_ != 1) {
    firstVisible_ = 1;
    DrawMenuItems();
  }
  cursorRow_ = 1;
  current_ = 1;
  ShowSelection();
}

void PickListEngine::Last() {
  if (current_ == Count()) return;
  PaintBar(window_.fillAttr);
  const int lastPage = Count() - visibleRows_ + 1;
  if (firstVisible_ != lastPage) {
    firstVisible_ = static_cast<int16_t>(lastPage);
    DrawMenuItems();
  }
  cursorRow_ = static_cast<uint8_t>(visibleRows_);
  current_ = static_cast<int16_t>(Count());
  ShowSelection();
}

void PickListEngine::Search(char c) {
  const char upper = static_cast<char>(UpperCaseChar(static_cast<uint8_t>(c)));
  if (searching_) {
    searchText_ += upper;
  } else {
    searching_ = true;
    searchText_.assign(1, upper);
  }
  SetAttribute(services_, window_.frameAttr);
  WriteAt(window_.bottom, window_.left + 1, std::string_view(searchText_).substr(0, SearchRoom()));

  const size_t k = searchText_.size();
  const auto matches = [&](int position) {
    const Text& item = items_[position - 1];
    // The length test keeps an item shorter than the typed text from matching.
    return item.size() >= k && UpperCase(std::string_view(item).substr(0, k)) == searchText_;
  };
  int found = 0;
  // Starts at the current item itself, so typing one more letter stays there while it still fits;
  // the second loop wraps round to the items before it.
  for (int m = current_; m <= Count() && found == 0; ++m) {
    if (matches(m)) found = m;
  }
  for (int m = 1; m < current_ && found == 0; ++m) {
    if (matches(m)) found = m;
  }

  // The failed text is discarded whole, and the next character starts a new search.
  if (found == 0) {
    searching_ = false;
    EraseSearchText(searchText_.size());
    return;
  }
  if (found == current_) return;

  PaintBar(window_.fillAttr);
  int first = found;
  int row = 1;
  // A match goes to the top row unless that would leave empty rows below. With 25 items and 10
  // rows, match 15 is placed on top, while match 20 gives first item 16 and row 5.
  if (Count() - found < visibleRows_) {
    first = Count() - visibleRows_ + 1;
    row = found - first + 1;
  }
  cursorRow_ = static_cast<uint8_t>(row);
  if (first != firstVisible_) {
    firstVisible_ = static_cast<int16_t>(first);
    DrawMenuItems();
  }
  current_ = static_cast<int16_t>(found);
  ShowSelection();
}

void PickListEngine::Beep() { services_.console.Tone(kRefusedToneHz, kRefusedToneTicks); }

// Changes attribute bytes only, so the item's text need not be written again; cursorRow_ must
// already be the row meant.
void PickListEngine::PaintBar(uint8_t attr) {
  PaintAttribute(services_, static_cast<uint8_t>(window_.top + cursorRow_),
                 static_cast<uint8_t>(window_.left + 1), innerWidth_, attr);
}

void PickListEngine::MoveBar(int delta) {
  PaintBar(window_.fillAttr);
  cursorRow_ = static_cast<uint8_t>(cursorRow_ + delta);
  current_ = static_cast<int16_t>(current_ + delta);
  PaintBar(highlightAttr_);
}

void PickListEngine::ShowScrollBar() {
  if (showScrollBar_ == 0) return;
  // The bar lies on the right frame column between the corners, and its thumb follows the current
  // item rather than the first one in view.
  DrawScrollBar(services_, window_.right, static_cast<uint8_t>(window_.top + 1),
                static_cast<uint8_t>(window_.bottom - 1), current_, Count(), window_.frameAttr,
                highlightAttr_);
}

void PickListEngine::WriteAt(int row, int column, std::string_view text) {
  services_.console.SetCursor(row, column);
  services_.console.WriteText(text);
}

}  // namespace

int16_t PickList(Services& services, const std::vector<Text>& items, int16_t sortOrder,
                 const WindowRecord& window, std::string_view title, uint8_t showScrollBar,
                 uint8_t highlightAttr) {
  PickListEngine engine(services, items, sortOrder, window, showScrollBar, highlightAttr);
  return engine.Run(title);
}

}  // namespace rorodir
