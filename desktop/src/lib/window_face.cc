#include "desktop/window_face.h"

namespace wiki {

// The window shell replaces this with run_window_app(); until then the
// desktop start-up falls back to serving the front end.
bool window_face_available() { return false; }

std::optional<int> run_window_face(const WindowStart&) { return std::nullopt; }

}  // namespace wiki
