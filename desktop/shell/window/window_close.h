// The window manager's close (its button, Alt+F4) asks the page first, so
// that unsaved text is never dropped without a question.
#pragma once

#include "shell_state.h"

namespace wiki::shell {

// Connects the window's delete-event. The page takes the close over by
// answering the shell's question (a function it registers on its window)
// and then closes through "plugin:window|close"; a page that does not
// answer true within two seconds, or has no such function, is closed at
// once. `state` must outlive the window.
void ask_page_before_close(ShellState& state);

// Ends the window without asking again: the page has already asked.
void close_window_now(ShellState& state);

}  // namespace wiki::shell
