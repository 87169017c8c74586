// The pick list over arbitrary items, window records within the documented
// limits and key sequences ending with Esc or Enter: the answer is -1 for
// Esc or a number of the caller's list for Enter, every key is read, and
// the screen and the colour are as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_keys.h"
#include "fuzz_support.h"
#include "menu/pick_list.h"

namespace {

// The whole window with its shadow on the page, interior at least 3 x 1.
rorodir::WindowRecord BoxFrom(FuzzedDataProvider& in) {
  rorodir::WindowRecord w;
  w.shadowType = in.ConsumeIntegralInRange<uint8_t>(0, 8);
  const int t = w.shadowType;
  // Types 1, 2, 5 and 6 give up the bottom row for the shadow, 3, 4, 7 and 8 the top one; type 0
  // gives up nothing.
  const bool shadowBelow = t == 1 || t == 2 || t == 5 || t == 6;
  const bool shadowAbove = t == 3 || t == 4 || t == 7 || t == 8;
  // Odd types keep columns free on the left, even ones on the right: two for types 1 to 4, one for
  // 5 to 8. Type 1 thus gets left from 3, right up to 80 and bottom up to 24.
  const int minLeft = t == 1 || t == 3 ? 3 : t == 5 || t == 7 ? 2 : 1;
  const int maxRight = t == 2 || t == 4 ? 78 : t == 6 || t == 8 ? 79 : 80;
  const int minTop = shadowAbove ? 2 : 1;
  const int maxBottom = shadowBelow ? 24 : 25;
  // Each far edge is drawn after its near edge and from it. The near edge stops 2 rows or 4
  // columns short of the limit, so the second range is never empty: with maxBottom 24, top is at
  // most 22 and bottom can still be 24.
  w.top = in.ConsumeIntegralInRange<uint8_t>(minTop, maxBottom - 2);
  w.bottom = in.ConsumeIntegralInRange<uint8_t>(w.top + 2, maxBottom);
  w.left = in.ConsumeIntegralInRange<uint8_t>(minLeft, maxRight - 4);
  w.right = in.ConsumeIntegralInRange<uint8_t>(w.left + 4, maxRight);
  w.frameStyle = in.ConsumeBool() ? 255 : in.ConsumeIntegralInRange<uint8_t>(0, 19);
  w.titlePos = in.ConsumeIntegralInRange<uint8_t>(0, 8);
  w.closeBox = in.ConsumeIntegral<uint8_t>();
  w.shadowAttr = in.ConsumeIntegral<uint8_t>();
  w.fillAttr = in.ConsumeIntegral<uint8_t>();
  w.frameAttr = in.ConsumeIntegral<uint8_t>();
  w.titleAttr = in.ConsumeIntegral<uint8_t>();
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  const WindowRecord box = BoxFrom(in);
  const int16_t sortOrder = in.ConsumeIntegral<int16_t>();
  const uint8_t scrollBar = in.ConsumeIntegral<uint8_t>();
  const uint8_t highlight = in.ConsumeIntegral<uint8_t>();
  const bool choose = in.ConsumeBool();
  const std::string title = in.ConsumeRandomLengthString(100);
  const std::vector<uint8_t> keys = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 48));
  std::vector<Text> items;
  const size_t count = in.ConsumeIntegralInRange<size_t>(1, 400);
  // Once the input is used up, further strings would all be empty, so the list may end short of
  // count.
  while (items.size() < count && in.remaining_bytes() > 0) {
    items.push_back(in.ConsumeRandomLengthString(100));
  }
  // At least one item is needed for the Enter check below, which expects a number from 1 up.
  if (items.empty()) items.push_back({});
  const std::vector<Text> itemsBefore = items;
  const WindowRecord boxBefore = box;

  fuzz::Bench& bench = fuzz::Bench::Get();
  Services& services = bench.Fresh();
  FakeKeyboard& keyboard = bench.fake().keyboard;
  for (uint8_t b : keys) keyboard.script.push_back(fuzz::KeyFromByte(b, false));
  // The last key queued decides which answer is expected.
  if (choose) {
    keyboard.Enter();
  } else {
    keyboard.Esc();
  }
  // Each row gets its own letter, b to z, so a row restored in the wrong place shows. Row 25 stops
  // a column short of the bottom right corner.
  for (int row = 1; row <= 25; ++row) {
    services.console.SetCursor(row, 1);
    services.console.SetColour(row % 16, row % 8);
    services.console.WriteText(std::string(row == 25 ? 79 : 80, static_cast<char>('a' + row)));
  }
  // This differs from the 9 on 1 left by row 25, and is set before both snapshots.
  services.console.SetColour(3, 1);
  const uint8_t colour = services.console.CurrentAttribute();
  const Video::Page before = bench.fake().video.page();

  const int16_t result = PickList(services, items, sortOrder, box, title, scrollBar, highlight);
  if (choose) {
    // Only the range is checked, not which item was chosen.
    FUZZ_CHECK(result >= 1 && result <= static_cast<int>(items.size()));
  } else {
    FUZZ_CHECK(result == -1);
  }
  // A key left over would mean the list returned before the closing Enter or Esc.
  FUZZ_CHECK(keyboard.script.empty());
  FUZZ_CHECK(items == itemsBefore);
  FUZZ_CHECK(box == boxBefore);
  FUZZ_CHECK(bench.fake().video.page() == before);
  FUZZ_CHECK(services.console.CurrentAttribute() == colour);
  return 0;
}
