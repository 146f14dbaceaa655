// The process's peak resident memory, for the benches that report it.
#pragma once

namespace wiki::bench {

// Sets the kernel's high-water mark of resident memory back to the current
// size, so that the next reading covers what follows alone.
void reset_peak_resident();

// VmHWM in MB; 0 when it cannot be read.
double peak_resident_mb();

}  // namespace wiki::bench
