// Line reading over arbitrary bytes, checked against a plain model: lines
// end at CR (a following LF eaten with it), at Ctrl-Z (which stays and ends
// the file) or at the end; bytes past keepAtMost are dropped; positions
// taken before a line and set again give the same line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

struct ModelLine {
  std::string text;
  size_t next;
};

bool ModelAtEnd(const std::string& file, size_t at) { return at >= file.size() || file[at] == 0x1A; }

ModelLine ModelRead(const std::string& file, size_t at, size_t keep) {
  size_t i = std::min(file.find_first_of(std::string_view("\r\x1a", 2), at), file.size());
  ModelLine line{file.substr(at, std::min(keep, i - at)), i};
  if (i < file.size() && file[i] == '\r') {
    ++i;
    if (i < file.size() && file[i] == '\n') ++i;
  }
  line.next = i;
  return line;
}

}  // namespace
}  // namespace rorodir

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  const uint8_t keepChoice = in.ConsumeIntegral<uint8_t>();
  // Filler before the fuzzed bytes moves them across the reader's 64 KB
  // buffer boundary.
  const size_t filler =
      in.ConsumeIntegral<uint8_t>() < 32 ? 65536 - in.ConsumeIntegralInRange<size_t>(0, 8) : 0;
  const std::vector<uint8_t> seekPlan = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 8));
  const std::string tail = in.ConsumeRemainingBytesAsString();
  const std::string file = std::string(filler, 'f') + tail;
  const size_t keep = keepChoice == 0 ? SIZE_MAX : keepChoice == 1 ? 0 : keepChoice % 64;

  fuzz::Bench& bench = fuzz::Bench::Get();
  bench.WriteHostFile("IN.TXT", file);
  Services& services = bench.Fresh();
  FileServices& files = services.files;
  files.OpenForReading("C:\\IN.TXT", 1);
  FUZZ_CHECK(files.Length(1) == static_cast<int64_t>(file.size()));

  // Every line in turn, recording where each began.
  std::vector<int64_t> starts;
  std::vector<std::string> lines;
  size_t at = 0;
  while (true) {
    FUZZ_CHECK(files.Position(1) == static_cast<int64_t>(at));
    const bool end = files.EndOfFile(1);
    FUZZ_CHECK(end == ModelAtEnd(file, at));
    if (end) break;
    FUZZ_CHECK(lines.size() <= file.size());
    const ModelLine expected = ModelRead(file, at, keep);
    starts.push_back(static_cast<int64_t>(at));
    const Text line = keepChoice == 0 ? files.ReadLine(1) : files.ReadLine(1, keep);
    FUZZ_CHECK(line == expected.text);
    lines.push_back(line);
    at = expected.next;
  }
  // Reading on at the end fails as input past the end, and keeps failing.
  for (int i = 0; i < 2; ++i) {
    bool failed = false;
    try {
      files.ReadLine(1, keep);
    } catch (const DosError& e) {
      failed = e.number() == error::kInputPastEnd;
    }
    FUZZ_CHECK(failed);
  }

  // Back to recorded starts (and to arbitrary positions), in any order.
  for (uint8_t step : seekPlan) {
    if (!starts.empty() && step % 4 != 3) {
      const size_t n = step % starts.size();
      files.SetPosition(1, starts[n]);
      FUZZ_CHECK(files.Position(1) == starts[n]);
      FUZZ_CHECK(!files.EndOfFile(1));
      FUZZ_CHECK(files.ReadLine(1, keep) == lines[n]);
    } else {
      const size_t position = file.empty() ? step : (step * 257u) % (file.size() + 2);
      files.SetPosition(1, static_cast<int64_t>(position));
      FUZZ_CHECK(files.EndOfFile(1) == ModelAtEnd(file, position));
      if (!ModelAtEnd(file, position)) {
        FUZZ_CHECK(files.ReadLine(1, keep) == ModelRead(file, position, keep).text);
      }
    }
  }
  bool refused = false;
  try {
    files.SetPosition(1, -1);
  } catch (const DosError&) {
    refused = true;
  }
  FUZZ_CHECK(refused);
  files.Close(1);
  return 0;
}
