// What the terminal receives, through the pseudo-terminal harness: bytes for
// one highlight move, one scroll of a list longer than its window and one
// viewer line scroll, each against a full repaint of the same page; and the
// time from start to the first complete frame, against a trivial program's
// start in the same pseudo-terminal.
//
// render_bench [--smoke]

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "e2e/pty_harness.h"
#include "platform/fake_machine.h"

namespace rorodir {
namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr int kBlue = 4;
constexpr int kLightGrey = 7;
// Output that follows a change within this time belongs to it.
constexpr milliseconds kSettle{60};

bool Highlighted(const PtySession& s, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    const e2e::Cell cell = s.CellAt(row, column);
    if (cell.foreground != kLightGrey || cell.background != kBlue) return false;
  }
  return true;
}

bool Contains(const PtySession& s, int row, const std::string& text) {
  return s.RowText(row).find(text) != std::string::npos;
}

// The start-up screen with the first question's menu, drawn to its last cell.
bool FirstFrameComplete(const PtySession& s) {
  return Contains(s, 1, "MERIDANE'S QUAKE & QUAKE2 MAP PRINTER") && Contains(s, 25, "MERIDANE") &&
         s.Text(3, 7, 6) == " GAME " && s.Text(6, 7, 4) == "QUIT" && s.Text(7, 15, 1) == "┘" &&
         Highlighted(s, 4, 6, 14);
}

// The bytes of a full repaint of the page as it stands: a resize makes the
// renderer clear and draw every cell. The size is put back afterwards.
double FullRepaintBytes(PtySession& s) {
  const size_t mark = s.Mark();
  s.Resize(s.rows(), s.columns() + 1);
  s.Drain(milliseconds(200));
  const double bytes = static_cast<double>(s.BytesSince(mark).size());
  s.Resize(s.rows(), s.columns() - 1);
  s.Drain(milliseconds(200));
  return bytes;
}

struct Figures {
  std::vector<double> firstFrameMs, trivialStartMs;
  std::vector<double> firstFrameBytes, menuPageBytes, moveBytes;
  std::vector<double> listPageBytes, listScrollBytes;
  std::vector<double> viewerPageBytes, viewerScrollBytes;
  bool failed = false;
};

void Fail(Figures& f, const PtySession& s, const char* what) {
  std::fprintf(stderr, "render_bench: %s\n%s\n", what, s.ScreenDump().c_str());
  f.failed = true;
}

// A program that only prints one character, seen in the same harness.
void TrivialStart(Figures& f) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf X; sleep 1"};
  const double start = bench::WallSeconds();
  PtySession s(options);
  if (!s.WaitForText(1, 1, "X")) return Fail(f, s, "the trivial program showed nothing");
  f.trivialStartMs.push_back((bench::WallSeconds() - start) * 1e3);
}

void Choose(Figures& f, PtySession& s, const std::string& title, int downs) {
  if (!s.WaitFor([&] { return Contains(s, 3, title); })) return Fail(f, s, title.c_str());
  for (int i = 0; i < downs; ++i) s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_ENTER);
}

// The whole run on a copy of the demo drive: the first frame, one highlight
// move, then QUAKE2, NO, NO, YES, C:\QUAKE2 and one line down in the viewer.
void WholeRun(Figures& f, const std::string& demo) {
  TempFolder driveC, start;
  fs::copy(demo, driveC.path(), fs::copy_options::recursive);
  PtyOptions options;
  options.program = RORODIR_BENCH_PROGRAM;
  options.workingDirectory = start.path();
  options.environment["RORODIR_DRIVE_C"] = driveC.path();
  options.unset = {"PRINTER", "LPDEST"};

  const double begin = bench::WallSeconds();
  PtySession s(options);
  if (!s.WaitFor([&] { return FirstFrameComplete(s); })) return Fail(f, s, "no first frame");
  f.firstFrameMs.push_back((bench::WallSeconds() - begin) * 1e3);
  s.Drain(kSettle);
  f.firstFrameBytes.push_back(static_cast<double>(s.Mark()));

  size_t mark = s.Mark();
  s.SendKey(VTERM_KEY_DOWN);
  if (!s.WaitFor([&] { return Highlighted(s, 5, 6, 14) && !Highlighted(s, 4, 6, 14); }))
    return Fail(f, s, "the highlight did not move");
  s.Drain(kSettle);
  f.moveBytes.push_back(static_cast<double>(s.BytesSince(mark).size()));
  f.menuPageBytes.push_back(FullRepaintBytes(s));

  s.SendKey(VTERM_KEY_ENTER);                              // QUAKE2
  Choose(f, s, "PRINT", 1);                                // NO
  Choose(f, s, "CUSTOMIZE QUAKE2 MAPS.LST", 1);            // NO
  Choose(f, s, "VIEW MAPS ON SCREEN", 0);                  // YES
  Choose(f, s, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);     // C:\QUAKE2
  if (f.failed) return;
  // The viewer's page is what the progress display's end turns into.
  mark = s.Mark();
  const bool viewerShown = s.WaitFor(
      [&] {
        return Contains(s, 3, "RORODIR.TXT") && Contains(s, 4, "MERIDANE'S QUAKE & QUAKE 2") &&
               Contains(s, 24, "PRESS ESC TO EXIT");
      },
      milliseconds(20000));
  if (!viewerShown) return Fail(f, s, "no viewer");
  s.Drain(kSettle);
  const std::string secondRow = s.RowText(5);
  mark = s.Mark();
  s.SendKey(VTERM_KEY_DOWN);
  if (!s.WaitFor([&] { return !Contains(s, 4, "MERIDANE'S QUAKE & QUAKE 2"); }))
    return Fail(f, s, "the viewer did not scroll");
  s.Drain(kSettle);
  if (s.RowText(4) != secondRow) return Fail(f, s, "the viewer scrolled by more than a line");
  f.viewerScrollBytes.push_back(static_cast<double>(s.BytesSince(mark).size()));
  f.viewerPageBytes.push_back(FullRepaintBytes(s));
  s.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(10000));
  if (!status.exited || status.code != 0) Fail(f, s, "the run did not end normally");
}

// A pick list of 20 items in 6 list rows: the bar to the last row, then one
// more Down scrolls the list by one item.
void ListScroll(Figures& f) {
  PtyOptions options;
  options.program = RORODIR_BENCH_HELPER;
  options.arguments = {"list", "20"};
  PtySession s(options);
  if (!s.WaitFor([&] { return Contains(s, 4, "MAPS01") && Highlighted(s, 4, 6, 49); }))
    return Fail(f, s, "no list");
  s.Drain(kSettle);
  for (int i = 0; i < 5; ++i) s.SendKey(VTERM_KEY_DOWN);
  if (!s.WaitFor([&] { return Contains(s, 9, "MAPS06") && Highlighted(s, 9, 6, 49); }))
    return Fail(f, s, "the bar did not reach the last row");
  s.Drain(kSettle);
  const size_t mark = s.Mark();
  s.SendKey(VTERM_KEY_DOWN);
  if (!s.WaitFor([&] {
        return Contains(s, 9, "MAPS07") && Contains(s, 4, "MAPS02") && Highlighted(s, 9, 6, 49);
      }))
    return Fail(f, s, "the list did not scroll");
  s.Drain(kSettle);
  f.listScrollBytes.push_back(static_cast<double>(s.BytesSince(mark).size()));
  f.listPageBytes.push_back(FullRepaintBytes(s));
  s.SendKey(VTERM_KEY_ESCAPE);
  s.WaitForExit();
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const int runs = smoke ? 1 : 5;
  const std::string demo = std::string(RORODIR_BENCH_SOURCE) + "/demo/drive-c";
  Figures f;
  for (int i = 0; i < runs && !f.failed; ++i) {
    TrivialStart(f);
    WholeRun(f, demo);
    ListScroll(f);
  }
  if (f.failed) return 1;
  using bench::Median;
  bench::PrintHeader("rendering: bytes to the terminal against a full repaint of the page");
  bench::PrintRow({"highlight move in the GAME menu (bytes)", Median(f.moveBytes),
                   Median(f.menuPageBytes), "B", "full repaint"});
  bench::PrintLimit("  highlight move: goal well under 100 bytes", Median(f.moveBytes), "B", 100);
  bench::PrintRow({"list scroll, 20 items in 6 rows (bytes)", Median(f.listScrollBytes),
                   Median(f.listPageBytes), "B", "full repaint"});
  bench::PrintRow({"viewer line scroll (bytes)", Median(f.viewerScrollBytes),
                   Median(f.viewerPageBytes), "B", "full repaint"});
  bench::PrintRow({"first frame (bytes)", Median(f.firstFrameBytes), Median(f.menuPageBytes), "B",
                   "full repaint"});
  bench::PrintRow({"start to first complete frame (ms)", Median(f.firstFrameMs),
                   Median(f.trivialStartMs), "ms", "sh printing one character"});
  bench::PrintLimit("  first frame: goal within 50 ms", Median(f.firstFrameMs), "ms", 50);
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
