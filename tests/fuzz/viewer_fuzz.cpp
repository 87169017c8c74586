// The viewer over an arbitrary file and an arbitrary key sequence that ends
// with Esc: it returns 0, reads every key, closes its file and leaves the
// whole screen as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_keys.h"
#include "fuzz_support.h"
#include "viewer/text_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  // A window within the documented limits: interior at least 3 x 1, the
  // frame and its arrow cells on the page. The report's own window first.
  WindowRecord box{3, 2, 23, 78, 1, 2, 0, 0, 7, 7, 15, 3};
  if (in.ConsumeBool()) {
    box.top = in.ConsumeIntegralInRange<uint8_t>(1, 23);
    box.bottom = in.ConsumeIntegralInRange<uint8_t>(box.top + 2, 25);
    box.left = in.ConsumeIntegralInRange<uint8_t>(1, 74);
    box.right = in.ConsumeIntegralInRange<uint8_t>(box.left + 6, 80);
    box.frameStyle = in.ConsumeBool() ? 255 : in.ConsumeIntegralInRange<uint8_t>(0, 19);
    box.titlePos = in.ConsumeIntegralInRange<uint8_t>(0, 8);
    box.closeBox = in.ConsumeIntegral<uint8_t>();
    box.fillAttr = in.ConsumeIntegral<uint8_t>();
    box.frameAttr = in.ConsumeIntegral<uint8_t>();
    box.titleAttr = in.ConsumeIntegral<uint8_t>();
  }
  const int16_t tabSize = in.ConsumeBool() ? 8 : in.ConsumeIntegral<int16_t>();
  const uint8_t scrollBar = in.ConsumeIntegral<uint8_t>();
  const std::vector<uint8_t> keys = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 64));
  std::string file = in.ConsumeRemainingBytesAsString();
  if (file.empty()) file = "x";

  fuzz::Bench& bench = fuzz::Bench::Get();
  bench.WriteHostFile("VIEW.TXT", file);
  Services& services = bench.Fresh();
  FakeKeyboard& keyboard = bench.fake().keyboard;
  for (uint8_t b : keys) {
    KeyStroke key = fuzz::KeyFromByte(b, false);
    // q and Q leave as Esc does: only the script's own end may.
    if (key.character == 'q' || key.character == 'Q') key.character = 'x';
    keyboard.script.push_back(key);
  }
  // Enter ends a line-number or search prompt still open, or the key list;
  // Esc then leaves.
  keyboard.Enter().Esc();
  // Something on the page to restore.
  for (int row = 1; row <= 25; ++row) {
    services.console.SetCursor(row, 1);
    services.console.SetColour(row % 16, row % 8);
    services.console.WriteText(std::string(row == 25 ? 79 : 80, static_cast<char>('A' + row)));
  }
  services.console.SetColour(7, 0);
  const Video::Page before = bench.fake().video.page();

  const int16_t result = ViewTextFile(services, "VIEW.TXT", box, tabSize, scrollBar);
  FUZZ_CHECK(result == 0);
  FUZZ_CHECK(keyboard.script.empty());
  FUZZ_CHECK(bench.fake().video.page() == before);
  FUZZ_CHECK(services.files.LowestFreeNumber() == 1);
  return 0;
}
