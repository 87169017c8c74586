#pragma once

#include <array>
#include <cstdint>

namespace rorodir {

// The 80 x 25 text page: 4000 bytes, character then attribute, cell (row,
// column) at (row - 1) * 160 + (column - 1) * 2. The page is the truth;
// Present() only shows it.
class Video {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kPageBytes = kRows * kColumns * 2;
  using Page = std::array<uint8_t, kPageBytes>;

  virtual ~Video() = default;

  Page& page() { return page_; }
  const Page& page() const { return page_; }

  // Where the DOS cursor stands, so that the renderer can put the terminal's
  // cursor there. Set by the console services only.
  void PlaceCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // The terminal's cursor shows only where the user types a line; elsewhere
  // it would sit on the page's drawing.
  void ShowCursor(bool shown) { cursorShown_ = shown; }
  bool cursorShown() const { return cursorShown_; }

  // False on a terminal without colours: the monochrome adapter.
  virtual bool HasColour() const { return true; }
  // Copies the page to the terminal (only what changed).
  virtual void Present() {}
  // The speaker: one bell, whatever the tone.
  virtual void Bell() {}

 private:
  Page page_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorShown_ = false;
};

}  // namespace rorodir
