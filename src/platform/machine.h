#pragma once

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/video.h"

namespace rorodir {

// The drives over the host tree (platform/disk/disk.h).
class Disk;

// The PC the program runs on: every service reaches the screen, keys,
// clock, drives and printer through this, never through a global.
struct Machine {
  Video& video;
  Keyboard& keyboard;
  Clock& clock;
  Disk& disk;
  Printer& printer;
};

}  // namespace rorodir
