// What the whole run does not show on its own, on the real terminal
// classes, for the benchmarks that watch it in a pseudo-terminal:
//
//   bench_terminal_helper list ITEMS
//     a pick list of ITEMS items in a window of 6 list rows (the size of
//     the directory question), until Enter or Esc;
//   bench_terminal_helper progress MAPS RESULT_FILE
//     the progress display for MAPS maps on the real clock; writes the
//     display's wall and CPU seconds to RESULT_FILE;
//   bench_terminal_helper view FILE
//     the viewer on FILE (a DOS name, drives as for the program) in the
//     window and with the tab size of the program's own call, until Esc.

#include <sys/resource.h>
#include <time.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "app/run/progress.h"
#include "support/app_viewer_window.h"
#include "dos/services.h"
#include "menu/pick_list.h"
#include "platform/linux_machine.h"
#include "viewer/text_viewer.h"

namespace {

double Wall() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double Cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rorodir;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s list ITEMS | progress MAPS RESULT_FILE | view FILE\n",
                 argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  // The locale's character set, as the program takes it: in a UTF-8
  // locale the frames are drawn in Unicode, not the line-drawing set.
  std::setlocale(LC_CTYPE, "");
  LinuxMachine host;
  Services services(host.machine());
  services.console.SetTextMode();
  AppState state;
  int status = 0;
  if (mode == "list") {
    std::vector<Text> items;
    const int count = std::atoi(argv[2]);
    char name[32];
    for (int i = 1; i <= count; ++i) {
      std::snprintf(name, sizeof name, "C:\\GAMES\\MAPS%02d", i);
      items.push_back(name);
    }
    WindowRecord box = state.menuBox;
    box.bottom = 10;  // rows 4-9: six list rows, as in the directory question
    box.right = 50;
    PickList(services, items, 0, box, "SELECT A DIRECTORY", 0, state.highlightAttr);
  } else if (mode == "progress" && argc >= 4) {
    state.mapCount = static_cast<uint32_t>(std::atoi(argv[2]));
    const double wall0 = Wall(), cpu0 = Cpu();
    RunProgressDisplay(services, state);
    const double wall = Wall() - wall0, cpu = Cpu() - cpu0;
    host.RestoreTerminal();
    if (FILE* out = std::fopen(argv[3], "w")) {
      std::fprintf(out, "%.6f %.6f\n", wall, cpu);
      std::fclose(out);
    } else {
      status = 1;
    }
  } else if (mode == "view") {
    status = ViewTextFile(services, argv[2], AppViewerWindow(), 8, 0) == 0 ? 0 : 1;
  } else {
    status = 2;
  }
  host.RestoreTerminal();
  return status;
}
