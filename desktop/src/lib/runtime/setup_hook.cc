/*
 * Runs the start-up steps in a fixed order: the wiki root is ensured first, then the main window
 * is placed, the LLM provider registered and the sync started on its own thread. Steps left empty
 * are skipped. Only a failure over the root is returned to the caller; a refused provider or a
 * failed sync is just logged, while a sync thread that cannot be started stops the process.
 */
#include "desktop/runtime/setup_hook.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "desktop/llm_http/chat_completions.h"
#include "desktop/runtime/logging.h"
#include "desktop/runtime/process_stop.h"
#include "desktop/runtime/startup_gate.h"
#include "desktop/runtime/startup_sync.h"
#include "desktop/runtime/startup_threads.h"
#include "desktop/settings/wiki_root.h"

namespace wiki {

void register_llm_provider(std::shared_ptr<const LlmProvider> provider) {
  if (provider == nullptr) return;
  Result<void, std::string> registered = set_llm_provider(std::move(provider));
  if (!registered.ok()) {
    target_logger(kDesktopLogTarget)
        ->warn("wiki LLM provider registration skipped: {}", registered.error());
  }
}

SetupSteps default_setup_steps() {
  return SetupSteps{{}, make_desktop_llm_provider, run_startup_sync};
}

std::shared_ptr<const LlmProvider> make_desktop_llm_provider() {
  // The provider gets a reader of the settings, not a copy of them taken here.
  return std::make_shared<StandaloneLlmProvider>([] { return settings_store()->read().llm; });
}

Result<void, std::string> setup_app(const SettingsStore& store, const SetupSteps& steps) {
  const StandaloneWikiSettings settings = store.read();
  WIKI_TRY(ensure_wiki_root(settings.wikiRoot));
  if (steps.place_main_window) steps.place_main_window();
  if (steps.llm_provider) register_llm_provider(steps.llm_provider());
  if (steps.startup_sync) start_startup_sync(steps.startup_sync);
  return {};
}

std::string setup_failure_text(std::string_view hook_error) {
  return fmt::format("Failed to setup app: error encountered during setup hook: {}", hook_error);
}

void start_startup_sync(std::function<Result<void, std::string>()> sync) {
  // The gate closes before the thread exists; closing it inside the thread would let a command
  // reach the index before the sync had begun.
  begin_startup_sync();
  Result<void, std::string> started = spawn_detached([sync = std::move(sync)] {
    startup_sync_thread(sync);
    end_startup_sync();
  });
  if (!started.ok()) stop_process(started.error());
}

void startup_sync_thread(const std::function<Result<void, std::string>()>& sync) {
  Result<void, std::string> synced = sync();
  if (!synced.ok()) {
    target_logger(kDesktopLogTarget)->warn("wiki startup sync failed: {}", synced.error());
  }
}

}  // namespace wiki
