// The program in a pseudo-terminal beside the terminal programs a user
// would otherwise meet, each driven by the same harness: bytes on the wire
// for a highlight move, a list scroll and a viewer line scroll; write calls
// per presented frame (under strace); start to a settled first frame; and
// the peak memory of a whole demo run against dialog's on a menu of three.
//
// terminal_bench [--smoke]
//   Peers: whiptail, dialog, less, strace; a missing one skips its rows.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/process_util.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using bench::milliseconds;
using bench::PtyOptions;
using bench::PtySession;
namespace fs = std::filesystem;

constexpr int kBlue = 4;
constexpr int kLightGrey = 7;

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

// Samples by row name, medians at the end.
using Samples = std::map<std::string, std::vector<double>>;

struct Peers {
  std::string whiptail = bench::FindProgram("whiptail");
  std::string dialog = bench::FindProgram("dialog");
  std::string less = bench::FindProgram("less");
  std::string strace = bench::FindProgram("strace");
};

// Where the programs run: a copy of the demo drive (for the program's whole
// run), a small file for less, and the report the demo run wrote.
struct Setting {
  TempFolder driveC, start, files;
  std::string smallFile;
  explicit Setting(const std::string& demo) {
    fs::copy(demo, driveC.path(), fs::copy_options::recursive);
    std::string text;
    for (int n = 1; n <= 10; ++n) text += "Line " + std::to_string(n) + " of a small file\n";
    smallFile = files.WriteFile("small.txt", text);
  }
  std::string Report() const { return driveC.path() + "/quake2/RORODIR.TXT"; }
};

PtyOptions Program(const Setting& at) {
  PtyOptions options;
  options.program = RORODIR_BENCH_PROGRAM;
  options.workingDirectory = at.start.path();
  options.environment["RORODIR_DRIVE_C"] = at.driveC.path();
  options.unset = {"PRINTER", "LPDEST"};
  return options;
}

PtyOptions Peer(const std::string& program, std::vector<std::string> arguments) {
  PtyOptions options;
  options.program = program;
  options.arguments = std::move(arguments);
  return options;
}

// A menu like the program's first question, for whiptail and dialog.
PtyOptions GameMenu(const std::string& program) {
  return Peer(program, {"--title", "GAME", "--menu", "", "10", "20", "3", "QUAKE", "", "QUAKE2",
                        "", "QUIT", ""});
}

// 20 items in a list of 6 rows, as the helper's pick list. (dialog makes
// the list as tall as the box allows.)
PtyOptions LongMenu(const std::string& program, const std::string& boxHeight) {
  std::vector<std::string> args{"--title", "SELECT A DIRECTORY", "--menu", "", boxHeight, "50",
                                "6"};
  char name[32];
  for (int i = 1; i <= 20; ++i) {
    std::snprintf(name, sizeof name, "C:\\GAMES\\MAPS%02d", i);
    args.push_back(name);
    args.push_back("");
  }
  return Peer(program, args);
}

PtyOptions HelperList() { return Peer(RORODIR_BENCH_HELPER, {"list", "20"}); }

bool MenuShown(const PtySession& s) { return s.ScreenContains("QUAKE2") && s.ScreenContains("QUIT"); }
bool LongMenuShown(const PtySession& s) { return s.ScreenContains("MAPS06"); }
// The text and the prompt: on the last row, or under a short file's end.
bool LessShown(const PtySession& s) {
  return s.ScreenContains("(END)") ||
         s.RowText(s.rows()).find_first_not_of(' ') != std::string::npos;
}

void Fail(bool& failed, const PtySession& s, const std::string& what) {
  std::fprintf(stderr, "terminal_bench: %s\n%s\n", what.c_str(), s.ScreenDump().c_str());
  failed = true;
}

// Start to the settled first frame (ms), the frame's bytes, and, under
// strace, its write calls. The session stays for the caller's keys.
struct Started {
  double ms = -1;
  double bytes = -1;
};

Started Start(PtySession& s, const std::function<bool(const PtySession&)>& shown,
              bench::SteadyClock::time_point begin) {
  Started out;
  if (!s.WaitFor([&] { return shown(s); })) return out;
  const auto settled = bench::Settle(s, milliseconds(80));
  out.ms = bench::SecondsBetween(begin, settled) * 1e3;
  out.bytes = static_cast<double>(s.Mark());
  return out;
}

// Start-up, first frame bytes and one highlight move of a 3-item menu; the
// prefix names the rows. `log` set: the run is under strace, count writes.
void MenuRun(Samples& out, bool& failed, const std::string& who, PtyOptions options,
             const std::function<bool(const PtySession&)>& shown, const std::string& log = "") {
  const auto begin = bench::SteadyClock::now();
  PtySession s(options);
  const Started first = Start(s, shown, begin);
  if (first.ms < 0) return Fail(failed, s, who + ": no first frame");
  if (!log.empty()) {
    const int atFirst = bench::TerminalWrites(log);
    out[who + " writes, first frame"].push_back(atFirst);
    if (bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); }) < 0)
      return Fail(failed, s, who + ": the highlight did not move");
    out[who + " writes, highlight move"].push_back(bench::TerminalWrites(log) - atFirst);
    return;
  }
  out[who + " start"].push_back(first.ms);
  out[who + " first frame bytes"].push_back(first.bytes);
  const double move = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
  if (move < 0) return Fail(failed, s, who + ": the highlight did not move");
  out[who + " move bytes"].push_back(move);
  // Enter chooses; the run ends, and wait4 gives the peak memory.
  s.SendKey(VTERM_KEY_ENTER);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(5000));
  if (status.finished) out[who + " peak MB"].push_back(bench::Megabytes(s.usage()));
}

// The bar to the last of 6 rows, then one Down scrolls the list by one.
void ListRun(Samples& out, bool& failed, const std::string& who, PtyOptions options,
             const std::string& log = "") {
  PtySession s(options);
  if (!s.WaitFor([&] { return LongMenuShown(s); })) return Fail(failed, s, who + ": no list");
  bench::Settle(s);
  // One key at a time, each frame settled before the next key.
  for (int i = 0; i < 5; ++i) {
    if (bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); }) < 0)
      return Fail(failed, s, who + ": the bar did not move");
  }
  if (s.ScreenContains("MAPS07")) return Fail(failed, s, who + ": the list scrolled too soon");
  const int before = log.empty() ? 0 : bench::TerminalWrites(log);
  const double bytes = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
  if (bytes < 0 || !s.ScreenContains("MAPS07") || s.ScreenContains("MAPS01"))
    return Fail(failed, s, who + ": the list did not scroll by one");
  if (log.empty()) {
    out[who + " list scroll bytes"].push_back(bytes);
  } else {
    out[who + " writes, list scroll"].push_back(bench::TerminalWrites(log) - before);
  }
}

// less on a file: one line down.
void LessRun(Samples& out, bool& failed, const std::string& less, const std::string& file,
             const std::string& who, bool scroll, const std::string& log = "",
             const std::string& strace = "") {
  PtyOptions options = Peer(less, {file});
  if (!log.empty()) options = bench::UnderStrace(options, strace, log);
  const auto begin = bench::SteadyClock::now();
  PtySession s(options);
  const Started first = Start(s, LessShown, begin);
  if (first.ms < 0) return Fail(failed, s, who + ": no first frame");
  const int atFirst = log.empty() ? 0 : bench::TerminalWrites(log);
  if (!scroll) {
    out[who + " start"].push_back(first.ms);
    return;
  }
  // j: less's own line-down key (it leaves the cursor keys of this
  // terminal to its key table, which may not hold them).
  const double bytes = bench::BytesForKey(s, [&] { s.SendBytes("j"); });
  if (bytes < 0) return Fail(failed, s, who + ": no scroll");
  if (!log.empty()) {
    out[who + " writes, first frame"].push_back(atFirst);
    out[who + " writes, line scroll"].push_back(bench::TerminalWrites(log) - atFirst);
  } else {
    out[who + " start"].push_back(first.ms);
    out[who + " line scroll bytes"].push_back(bytes);
    // Down, the key the program's viewer is given, where less's key table
    // holds it.
    const double down = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
    if (down >= 0) out[who + " down bytes"].push_back(down);
  }
}

bool Choose(PtySession& s, const std::string& title, int downs) {
  if (!s.WaitFor([&] { return Contains(s, 3, title); })) return false;
  for (int i = 0; i < downs; ++i) s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_ENTER);
  return true;
}

// The program's whole demo run: start, a highlight move, QUAKE2, NO, NO,
// YES, C:\QUAKE2, the progress display, the viewer, one line down, Esc.
void ProgramRun(Samples& out, bool& failed, const Setting& at, const std::string& log = "",
                const std::string& strace = "") {
  PtyOptions options = Program(at);
  if (!log.empty()) options = bench::UnderStrace(options, strace, log);
  const auto begin = bench::SteadyClock::now();
  PtySession s(options);
  const Started first = Start(s, FirstFrameComplete, begin);
  if (first.ms < 0) return Fail(failed, s, "rorodir: no first frame");
  const int atFirst = log.empty() ? 0 : bench::TerminalWrites(log);
  const double move = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
  if (move < 0 || !Highlighted(s, 5, 6, 14)) return Fail(failed, s, "rorodir: no highlight move");
  const int atMove = log.empty() ? 0 : bench::TerminalWrites(log);
  s.SendKey(VTERM_KEY_ENTER);  // QUAKE2
  if (!Choose(s, "PRINT", 1) || !Choose(s, "CUSTOMIZE QUAKE2 MAPS.LST", 1) ||
      !Choose(s, "VIEW MAPS ON SCREEN", 0) || !Choose(s, "SELECT QUAKE or QUAKE2 DIRECTORY", 1))
    return Fail(failed, s, "rorodir: a question did not come");
  const bool viewerShown = s.WaitFor(
      [&] {
        return Contains(s, 3, "RORODIR.TXT") && Contains(s, 4, "MERIDANE'S QUAKE & QUAKE 2") &&
               Contains(s, 24, "PRESS ESC TO EXIT");
      },
      milliseconds(30000));
  if (!viewerShown) return Fail(failed, s, "rorodir: no viewer");
  bench::Settle(s);
  const int atViewer = log.empty() ? 0 : bench::TerminalWrites(log);
  const double scroll = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
  if (scroll < 0 || Contains(s, 4, "MERIDANE'S QUAKE & QUAKE 2"))
    return Fail(failed, s, "rorodir: the viewer did not scroll");
  const int atScroll = log.empty() ? 0 : bench::TerminalWrites(log);
  // A line down once the text has moved: less's Down comes after its j,
  // and the first key also puts up the frame's up arrow.
  const double laterScroll = log.empty() ? bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); }) : 0;
  s.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(10000));
  if (!status.exited || status.code != 0) return Fail(failed, s, "rorodir: no normal end");
  if (!log.empty()) {
    out["rorodir writes, first frame"].push_back(atFirst);
    out["rorodir writes, highlight move"].push_back(atMove - atFirst);
    out["rorodir writes, line scroll"].push_back(atScroll - atViewer);
    return;
  }
  out["rorodir start"].push_back(first.ms);
  out["rorodir first frame bytes"].push_back(first.bytes);
  out["rorodir move bytes"].push_back(move);
  out["rorodir line scroll bytes"].push_back(scroll);
  if (laterScroll >= 0) out["rorodir later line scroll bytes"].push_back(laterScroll);
  out["rorodir peak MB"].push_back(bench::Megabytes(s.usage()));
}

// A report of 1,000 maps, longer than a few pages, written by a batch run.
struct LongReport {
  TempFolder driveC;
  std::string hostPath;
  LongReport() {
    bench::WriteMapFiles(driveC.MakeFolder("quake2/baseq2/maps"), 1000);
    bench::RunProcess({RORODIR_BENCH_PROGRAM, "--batch", "--game=quake2", "--print=no", "--maps-list=no",
                       "--dir=C:\\QUAKE2"},
                      {"RORODIR_DRIVE_C=" + driveC.path()});
    hostPath = driveC.path() + "/quake2/RORODIR.TXT";
  }
};

// The viewer (the helper: the program's own viewer call) and less on the
// long report: one line down, a page down, a page up. less's keys: Down
// and j, PgDn, PgUp.
void PageRun(Samples& out, bool& failed, const LongReport& report, const std::string& less) {
  {
    PtyOptions options = Peer(RORODIR_BENCH_HELPER, {"view", "C:\\QUAKE2\\RORODIR.TXT"});
    options.environment["RORODIR_DRIVE_C"] = report.driveC.path();
    PtySession s(options);
    if (!s.WaitFor([&] { return Contains(s, 4, "MERIDANE'S QUAKE & QUAKE 2"); }))
      return Fail(failed, s, "viewer: no first frame");
    const double down = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
    const double pageDown = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_PAGEDOWN); });
    const double pageUp = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_PAGEUP); });
    // Back on the second line: a line down with the text already moved.
    const double laterDown = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
    if (down < 0 || pageDown < 0 || pageUp < 0 || laterDown < 0 || Contains(s, 4, "MERIDANE'S QUAKE & QUAKE 2"))
      return Fail(failed, s, "viewer: a key did not move the text");
    out["viewer long down bytes"].push_back(down);
    out["viewer long later down bytes"].push_back(laterDown);
    out["viewer page down bytes"].push_back(pageDown);
    out["viewer page up bytes"].push_back(pageUp);
  }
  if (less.empty()) return;
  PtySession s(Peer(less, {report.hostPath}));
  if (!s.WaitFor([&] { return LessShown(s); })) return Fail(failed, s, "less: no first frame");
  const double j = bench::BytesForKey(s, [&] { s.SendBytes("j"); });
  const double down = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_DOWN); });
  const double pageDown = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_PAGEDOWN); });
  const double pageUp = bench::BytesForKey(s, [&] { s.SendKey(VTERM_KEY_PAGEUP); });
  if (j < 0 || down < 0 || pageDown < 0 || pageUp < 0) return Fail(failed, s, "less: a key did not move the text");
  out["less long j bytes"].push_back(j);
  out["less long down bytes"].push_back(down);
  out["less page down bytes"].push_back(pageDown);
  out["less page up bytes"].push_back(pageUp);
}

void ShRun(Samples& out, bool& failed) {
  const auto begin = bench::SteadyClock::now();
  PtySession s(Peer("/bin/sh", {"-c", "printf X; sleep 5"}));
  const Started first = Start(s, [](const PtySession& p) { return p.Text(1, 1, 1) == "X"; }, begin);
  if (first.ms < 0) return Fail(failed, s, "sh: nothing shown");
  out["sh start"].push_back(first.ms);
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const int runs = smoke ? 1 : 7;
  const Peers peers;
  const std::string demo = std::string(RORODIR_BENCH_SOURCE) + "/demo/drive-c";
  Samples s;
  bool failed = false;
  std::string report;
  for (int round = 0; round < runs && !failed; ++round) {
    Setting at(demo);
    ProgramRun(s, failed, at);
    if (failed) break;
    if (report.empty()) {
      // The report the run wrote, kept for less on the same file.
      static TempFolder keep;
      report = keep.path() + "/RORODIR.TXT";
      fs::copy_file(at.Report(), report);
    }
    ShRun(s, failed);
    if (!peers.less.empty()) {
      LessRun(s, failed, peers.less, at.smallFile, "less small", false);
      LessRun(s, failed, peers.less, report, "less", true);
    }
    if (!peers.whiptail.empty()) {
      MenuRun(s, failed, "whiptail", GameMenu(peers.whiptail), MenuShown);
      ListRun(s, failed, "whiptail", LongMenu(peers.whiptail, "14"));
    }
    if (!peers.dialog.empty()) {
      MenuRun(s, failed, "dialog", GameMenu(peers.dialog), MenuShown);
      ListRun(s, failed, "dialog", LongMenu(peers.dialog, "12"));
    }
    ListRun(s, failed, "rorodir", HelperList());
    static const LongReport longReport;
    PageRun(s, failed, longReport, peers.less);
  }
  if (failed) return 1;
  // Write calls: one traced run of each. A trace that cannot run (no
  // ptrace here) skips these rows rather than failing the benchmark.
  bool traceFailed = false;
  if (!peers.strace.empty()) {
    bool& failed = traceFailed;
    TempFolder logs;
    const std::string log = logs.path() + "/trace";
    auto fresh = [&](const std::string& name) { return log + "-" + name; };
    Setting at(demo);
    ProgramRun(s, failed, at, fresh("program"), peers.strace);
    ListRun(s, failed, "rorodir", bench::UnderStrace(HelperList(), peers.strace, fresh("list")),
            fresh("list"));
    if (!peers.whiptail.empty()) {
      MenuRun(s, failed, "whiptail",
              bench::UnderStrace(GameMenu(peers.whiptail), peers.strace, fresh("wmenu")),
              MenuShown, fresh("wmenu"));
      ListRun(s, failed, "whiptail",
              bench::UnderStrace(LongMenu(peers.whiptail, "14"), peers.strace, fresh("wlist")),
              fresh("wlist"));
    }
    if (!peers.less.empty() && !report.empty())
      LessRun(s, failed, peers.less, report, "less", true, fresh("less"), peers.strace);
  }

  auto median = [&](const std::string& name) {
    auto it = s.find(name);
    return it == s.end() ? -1.0 : bench::Median(it->second);
  };
  auto row = [&](const std::string& name, const std::string& ours, const std::string& peer,
                 const std::string& unit, const std::string& peerName, double goal,
                 const std::string& needs) {
    if (median(peer) < 0) return bench::PrintSkipped(name, needs + " is not installed");
    bench::PrintRow({name, median(ours), median(peer), unit, peerName, goal});
  };

  bench::PrintHeader("bytes on the wire, each beside a peer in the same pseudo-terminal");
  row("highlight move, 3-item menu (bytes)", "rorodir move bytes", "whiptail move bytes", "B",
      "whiptail", 1.0, "whiptail");
  row("  the same beside dialog (bytes)", "rorodir move bytes", "dialog move bytes", "B", "dialog",
      0, "dialog");
  row("list scroll, 20 items in 6 rows (bytes)", "rorodir list scroll bytes",
      "whiptail list scroll bytes", "B", "whiptail", 1.0, "whiptail");
  row("  the same beside dialog (bytes)", "rorodir list scroll bytes", "dialog list scroll bytes",
      "B", "dialog", 0, "dialog");
  row("viewer line down, the run's report (bytes)", "rorodir line scroll bytes", "less down bytes", "B",
      "less's Down on the same file", 1.0, "less");
  row("  the same beside less's j (bytes)", "rorodir line scroll bytes", "less line scroll bytes", "B",
      "less's j on the same file", 0, "less");
  row("  a later line down beside less's Down (bytes)", "rorodir later line scroll bytes", "less down bytes",
      "B", "less's Down after its j", 0, "less");
  row("viewer line down, a report of 1,000 maps (bytes)", "viewer long down bytes", "less long down bytes", "B",
      "less's Down on the same file", 1.0, "less");
  row("  the same beside less's j (bytes)", "viewer long down bytes", "less long j bytes", "B",
      "less's j on the same file", 0, "less");
  row("  a later line down beside less's Down (bytes)", "viewer long later down bytes", "less long down bytes",
      "B", "less's Down after its j", 0, "less");
  row("viewer page down, a report of 1,000 maps (bytes)", "viewer page down bytes", "less page down bytes",
      "B", "less's PgDn on the same file", 1.0, "less");
  row("viewer page up, a report of 1,000 maps (bytes)", "viewer page up bytes", "less page down bytes", "B",
      "less's PgDn on the same file", 1.0, "less");
  row("  less's PgUp, for comparison (bytes)", "less page up bytes", "less page down bytes", "B",
      "less's PgDn on the same file", 0, "less");
  row("first frame (bytes)", "rorodir first frame bytes", "whiptail first frame bytes", "B",
      "whiptail's 3-item menu", 1.0, "whiptail");

  bench::PrintHeader("write calls per presented frame (strace; goal 1 each)");
  if (peers.strace.empty() || traceFailed) {
    bench::PrintSkipped("write calls", peers.strace.empty() ? "strace is not installed"
                                                            : "a traced run failed (see above)");
  } else {
    for (const char* frame : {"first frame", "highlight move", "list scroll", "line scroll"}) {
      const std::string name = std::string("rorodir writes, ") + frame;
      if (median(name) < 0) continue;
      bench::PrintLimit(std::string("write calls, ") + frame, median(name), "", 1);
    }
    for (const char* peer : {"whiptail", "less"}) {
      for (const char* frame : {"first frame", "highlight move", "list scroll", "line scroll"}) {
        const std::string name = std::string(peer) + " writes, " + frame;
        if (median(name) < 0) continue;
        std::printf("  %-48s %9.0f     (peer, for comparison)\n",
                    (std::string(peer) + " write calls, " + frame).c_str(), median(name));
      }
    }
  }

  bench::PrintHeader("start to a settled first frame");
  row("start to settled first frame (ms)", "rorodir start", "less small start", "ms",
      "less on a small file", 1.0, "less");
  row("  the same beside whiptail (ms)", "rorodir start", "whiptail start", "ms",
      "whiptail's 3-item menu", 0, "whiptail");
  row("  the same beside dialog (ms)", "rorodir start", "dialog start", "ms",
      "dialog's 3-item menu", 0, "dialog");
  row("  the same beside sh (ms)", "rorodir start", "sh start", "ms", "sh printing one character",
      0, "sh");

  bench::PrintHeader("peak memory of a whole run (wait4)");
  row("demo run (MB)", "rorodir peak MB", "dialog peak MB", "MB", "dialog's 3-item menu", 1.0,
      "dialog");
  row("  the same beside whiptail (MB)", "rorodir peak MB", "whiptail peak MB", "MB",
      "whiptail's 3-item menu", 0, "whiptail");
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
