// Tab expansion and the viewer's other pure pieces over arbitrary text and
// figures, checked against plain models.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "viewer/text_viewer.h"
#include "viewer/viewer_text.h"

namespace {

// The length ExpandTabs gives, without building it.
size_t ExpandedLength(std::string_view text, int16_t tabSize) {
  if (tabSize < 1) return text.size();
  size_t length = 0;
  for (char c : text) length = c == '\t' ? (length / tabSize + 1) * tabSize : length + 1;
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  const int16_t tabSize = in.ConsumeBool() ? in.ConsumeIntegralInRange<int16_t>(-2, 20)
                                           : in.ConsumeIntegral<int16_t>();
  const size_t limit = in.ConsumeIntegralInRange<size_t>(0, 4096);
  const int firstColumn = in.ConsumeIntegralInRange<int>(-5, 40000);
  const int width = in.ConsumeIntegralInRange<int>(-5, 200);
  const double answer = in.ConsumeFloatingPoint<double>();
  const int64_t position = in.ConsumeIntegral<int64_t>();
  const int64_t total = in.ConsumeIntegral<int64_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The capped form is always cheap; it is the full form cut at limit.
  const Text capped = ExpandTabsUpTo(text, tabSize, limit);
  const size_t length = ExpandedLength(text, tabSize);
  FUZZ_CHECK(capped.size() == std::min(length, limit));
  if (length <= (1u << 20)) {
    const Text full = ExpandTabs(text, tabSize);
    FUZZ_CHECK(full.size() == length);
    FUZZ_CHECK(full.compare(0, capped.size(), capped) == 0);
    if (tabSize < 1) {
      FUZZ_CHECK(full == text);
    } else {
      // Every non-tab byte in order, each tab a run of 1 to tabSize blanks
      // ending on a stop.
      size_t at = 0;
      for (char c : text) {
        if (c == '\t') {
          const size_t stop = (at / tabSize + 1) * tabSize;
          for (; at < stop; ++at) FUZZ_CHECK(full[at] == ' ');
        } else {
          FUZZ_CHECK(full[at++] == c);
        }
      }
      FUZZ_CHECK(full.find('\t') == Text::npos);
    }
  }

  const Text slice = VisibleSlice(text, firstColumn, width);
  FUZZ_CHECK(slice.size() == static_cast<size_t>(std::max(width, 0)));
  const size_t from = static_cast<size_t>(std::max(firstColumn, 1) - 1);
  for (size_t i = 0; i < slice.size(); ++i) {
    FUZZ_CHECK(slice[i] == (from + i < text.size() ? text[from + i] : ' '));
  }

  const int64_t line = LineNumberFromAnswer(answer);
  if (std::isnan(answer)) FUZZ_CHECK(line == 0);
  if (std::isfinite(answer) && answer > -32000 && answer < 32000) {
    FUZZ_CHECK(std::fabs(line - answer) <= 0.5);
  }

  const ScrollBarFigures bar = ScrollBarFiguresFor(position, total);
  FUZZ_CHECK(bar.position >= 0);
  FUZZ_CHECK(bar.position <= std::max(bar.total, 0));
  if (total >= 0 && total <= INT32_MAX) FUZZ_CHECK(bar.total == total);
  return 0;
}
