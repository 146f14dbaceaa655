/*
 * Reads and resets the kernel's peak resident mark through /proc/self; without that file system
 * the reading is 0.
 */
#include "resident_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace wiki::bench {

void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peak_resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // atof skips the blanks after the label and stops at the unit; 1024 turns kB into MB.
    if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

}  // namespace wiki::bench
