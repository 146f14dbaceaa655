// Small text helpers for building language-model prompts from pages and for
// turning the model's answers into tags and file names. Character counts
// are counts of Unicode scalar values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/outline.h"
#include "wiki_engine/records/page.h"

namespace wiki {

class WikiIndex;

// A short description of a page for a language-model prompt.
struct PageSummary {
  std::string id;
  std::string title;
  std::string kind;     // the kind's text; "page" for a page without kind
  std::string excerpt;  // outline_excerpt of at most 700 characters
  // The first top-level block that is a level-1 heading, where a plan
  // adds to an existing page; none without one or without an outline.
  std::optional<std::string> first_heading_id;
};

// Reads the page's outline from the index. Never fails: an outline that
// cannot be read gives the empty excerpt.
PageSummary summarize_page_for_llm(const WikiIndex& index, const Page& page);

// The non-blank block texts of the outline, depth first, joined by " / "
// and cut with truncate_chars.
std::string outline_excerpt(const OutlineNode& root, size_t max_chars);

// Appends the trimmed, non-empty block texts below `node`. Stops visiting
// further children once 8 texts are gathered, checked after each child.
void collect_outline_texts(const OutlineNode& node, std::vector<std::string>& texts);

// `markdown` with the anchors cut from the end of each of its lines: what a
// page says, without the ids that keep its blocks' identity from one read
// to the next.
std::string without_anchors(std::string_view markdown);

// `text` unchanged when it has at most `max_chars` characters, else its
// first `max_chars` characters followed by "\n\n[truncated]".
std::string truncate_chars(std::string_view text, size_t max_chars);

// Tags as slugs without "#" and outer "-", empty ones and repeats dropped,
// at most 12, in order of first appearance.
std::vector<std::string> normalize_tags(const std::vector<std::string>& tags);

// A file-name slug of only a-z, 0-9 and "-", at most 80 characters;
// "imported-source" when nothing is left.
std::string slugify(std::string_view text);

// Appends `text` character by character: ASCII letters lower-cased, other
// letters and digits kept, "-", "/" and "_" kept, anything else as "-".
void push_slug_chars(std::string_view text, std::string& out);

}  // namespace wiki
