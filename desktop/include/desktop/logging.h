// Process logging: one logger, the default one, which the engine's
// messages also go through.
#pragma once

namespace wiki {

// Warnings and above to standard error, for the headless faces.
void init_headless_logging();

}  // namespace wiki
