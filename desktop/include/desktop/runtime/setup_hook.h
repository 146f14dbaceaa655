// The setup hook: what runs once the application is up, before any command
// can reach the engine. It makes the wiki root usable and publishes it,
// places the main window, registers the language-model provider and starts
// the start-up sync without waiting for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/settings/settings_store.h"
#include "wiki_engine/llm/provider.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct SetupSteps {
  // Places the main window now and once more a little later; the window
  // shell fills it. Empty when there is no main window.
  std::function<void()> place_main_window;
  // The provider to register with the engine; null registers none.
  std::function<std::shared_ptr<const LlmProvider>()> llm_provider;
  // The start-up sync; run on a thread of its own, its failure text logged.
  std::function<Result<void, std::string>()> startup_sync;
};

// The product's steps: no window, the desktop provider, the engine's sync.
SetupSteps default_setup_steps();

// Copies the settings, ensure_wiki_root() with their root (its failure is
// the hook's, and nothing after it runs), then the steps in order. A
// refused registration is logged as "wiki LLM provider registration
// skipped: {}". When the sync thread cannot be started the process stops.
Result<void, std::string> setup_app(const SettingsStore& store, const SetupSteps& steps);

// What a failed hook shows on standard error before the process ends.
std::string setup_failure_text(std::string_view hook_error);

// Fills the engine's provider slot; a refusal is logged as "wiki LLM
// provider registration skipped: {}". A null provider registers nothing.
void register_llm_provider(std::shared_ptr<const LlmProvider> provider);

// The language-model provider of the desktop: the chat-completions client
// on the stored settings as they are at each call.
std::shared_ptr<const LlmProvider> make_desktop_llm_provider();

// Runs `sync` through startup_sync_thread() on a detached thread, marked
// as the running start-up sync until it ends; the process stops when the
// thread cannot be started.
void start_startup_sync(std::function<Result<void, std::string>()> sync);

// Body of the start-up sync thread: runs `sync` and logs a failure as
// "wiki startup sync failed: {}"; nothing is reported on success.
void startup_sync_thread(const std::function<Result<void, std::string>()>& sync);

}  // namespace wiki
