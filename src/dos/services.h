#pragma once

#include "dos/console.h"
#include "dos/files.h"
#include "platform/machine.h"

namespace rorodir {

// The DOS and console services the rest of the program works through.
struct Services {
  explicit Services(Machine& m) : machine(m), console(m), files(m) {}
  Machine& machine;
  Console console;
  FileServices files;
};

}  // namespace rorodir
