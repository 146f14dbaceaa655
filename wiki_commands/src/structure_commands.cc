/*
 * Answers the commands about how pages and blocks hang together: outline, backlinks, graph and
 * neighbours. Each handler reads its arguments and makes its checks before it asks for the index,
 * so a refused argument is reported first. The engine query then runs on that index, and its
 * result becomes the reply.
 */
#include "wiki_commands/structure_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/query/backlinks.h"
#include "wiki_engine/query/neighbourhood.h"
#include "wiki_engine/query/outline.h"
#include "wiki_engine/query/reference_graph.h"
#include "wiki_engine/records/backlink.h"
#include "wiki_engine/records/graph.h"
#include "wiki_engine/records/outline_json.h"

namespace wiki {
namespace {

constexpr std::string_view kGraphScopeLabel = "wiki graph scope";

// A scope is checked without its outer slashes ("sources/" is the folder
// sources); the engine still gets it as sent.
Result<void, std::string> check_graph_scope(std::string_view scope) {
  // For "/sources/" the first other character is at 1 and the last at 7, so 7 characters from 1
  // give "sources". A scope of slashes alone, or an empty one, has no such character; it needs its
  // own branch because substr throws when it starts at npos.
  const size_t first = scope.find_first_not_of('/');
  const std::string_view trimmed =
      first == std::string_view::npos
          ? std::string_view()
          : scope.substr(first, scope.find_last_not_of('/') - first + 1);
  // A refusal quotes the trimmed text, so "../x/" is reported as "../x".
  return validate_wiki_path_arg(trimmed, kGraphScopeLabel);
}

CommandReply wiki_outline_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  // From here on page is the id the index stores, not the text sent: "./notes/a.MD" has become
  // "notes/a.MD".
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(OutlineNode root, as_message(page_outline(*index, page)));
  return ipc_response(root);
}

CommandReply wiki_backlinks_command(const CommandContext& context, const CommandArgs& args) {
  // The target reaches the engine as sent; it does not go through page_arg.
  WIKI_ASSIGN_OR_RETURN(std::string target, args.text("target"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<Backlink> backlinks,
                        as_message(list_backlinks(*index, target)));
  return ipc_response(backlinks);
}

CommandReply wiki_graph_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> scope, args.optional_text("scope"));
  if (scope) WIKI_TRY(check_graph_scope(*scope));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The view points into scope, which outlives the build_graph call. No scope stays none, while an
  // empty one is passed on as an empty text.
  std::optional<std::string_view> as_sent;
  if (scope) as_sent = *scope;
  WIKI_ASSIGN_OR_RETURN(Graph graph, as_message(build_graph(*index, as_sent)));
  return ipc_response(graph);
}

CommandReply wiki_neighbors_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string id, args.text("id"));
  // No default is filled in here: an absent or null depth or limit reaches the engine as none.
  WIKI_ASSIGN_OR_RETURN(std::optional<uint32_t> depth, args.optional_count("depth"));
  WIKI_ASSIGN_OR_RETURN(std::optional<uint32_t> limit, args.optional_count("limit"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(Graph graph, as_message(block_neighbors(*index, id, depth, limit)));
  return ipc_response(graph);
}

}  // namespace

std::vector<CommandEntry> structure_command_entries() {
  return {
      {"wiki_outline", CommandRun::kTask, wiki_outline_command},
      {"wiki_backlinks", CommandRun::kTask, wiki_backlinks_command},
      {"wiki_graph", CommandRun::kTask, wiki_graph_command},
      {"wiki_neighbors", CommandRun::kTask, wiki_neighbors_command},
  };
}

}  // namespace wiki
