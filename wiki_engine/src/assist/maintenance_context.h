// What the maintenance planner shows the language model: the health
// report, short summaries of the first pages and the most used tags, and
// the user prompt that lists them. The model may name a replacement target
// only among what it was shown, so the shown parts are spelled out here
// once, for the prompt and for the checks of the model's plan alike.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct MaintenanceContext {
  WikiHealthReport health;
  std::vector<PageSummary> pages;  // the first 80 pages by id
  std::vector<std::string> tags;   // the 80 most used, most used first
};

// The entries of each list of findings that the prompt shows.
std::span<const DeadRef> shown_dead_refs(const MaintenanceContext& context);
std::span<const AmbiguousLink> shown_ambiguous_links(const MaintenanceContext& context);
std::span<const DuplicateAnchor> shown_duplicate_anchors(const MaintenanceContext& context);

WikiResult<MaintenanceContext> collect_maintenance_context(const WikiIndex& index);

// The user prompt of the maintenance request; only the task's title is
// used. The context text is cut to 32000 characters.
std::string build_maintenance_prompt(const WikiWorkflowTask& task,
                                     const std::optional<std::string>& instructions,
                                     const MaintenanceContext& context);

}  // namespace wiki
