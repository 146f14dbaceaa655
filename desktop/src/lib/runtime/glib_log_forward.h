// Messages of the GLib-based libraries (GTK, WebKitGTK, libsecret), which
// log through GLib rather than through our loggers, go to the logger named
// by their log domain, down to debug, and pass the same filter.
#pragma once

namespace wiki {

// Installs the forwarding once per process.
void forward_glib_log();

}  // namespace wiki
