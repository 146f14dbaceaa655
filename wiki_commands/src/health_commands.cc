/*
 * Serves the wiki's health and statistics reads. Operations that need nothing but the index share
 * one handler template, while the orphan list has its own handler because it takes a limit. Both
 * ask the context for the index and turn an engine error into its display text.
 */
#include "wiki_commands/health_commands.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/health/ambiguous_links.h"
#include "wiki_engine/health/health_findings.h"
#include "wiki_engine/health/health_report.h"
#include "wiki_engine/query/wiki_stats.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/wiki_stats.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

// What wiki_orphans lists when no limit is given.
constexpr uint32_t kDefaultOrphanLimit = 100;

// A command without arguments: whatever the call carries is ignored, and
// the reply is the engine operation's value or its error's display text.
template <auto Operation>
CommandReply engine_read(const CommandContext& context, const CommandArgs&) {
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The operation is a template argument, so each instance is an ordinary function that fits a
  // command entry. It must be callable with the index alone, and its value must be one that
  // `ipc_response` can write.
  WIKI_ASSIGN_OR_RETURN(auto value, as_message(Operation(*index)));
  return ipc_response(value);
}

CommandReply wiki_orphans_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<uint32_t> limit, args.optional_count("limit"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The default replaces only a missing limit; a given 0 reaches the engine as 0.
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> orphans,
                        as_message(find_orphans(*index, limit.value_or(kDefaultOrphanLimit))));
  return ipc_response(orphans);
}

}  // namespace

// A further read that needs only the index can be added as another `engine_read` instance, without
// a new handler.
std::vector<CommandEntry> health_command_entries() {
  return {
      {"wiki_health", CommandRun::kTask, engine_read<&build_health_report>},
      {"wiki_dead_refs", CommandRun::kTask, engine_read<&find_dead_refs>},
      {"wiki_orphans", CommandRun::kTask, wiki_orphans_command},
      {"wiki_ambiguous_links", CommandRun::kTask, engine_read<&find_ambiguous_links>},
      {"wiki_unanchored_pages", CommandRun::kTask, engine_read<&list_unanchored_pages>},
      {"wiki_stats", CommandRun::kTask, engine_read<&collect_stats>},
  };
}

}  // namespace wiki
