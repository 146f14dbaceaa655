/*
 * Makes references follow a block or page whose name changes. The entry points that take an index
 * check the new target, ask the database which pages refer to the old one, then read, rewrite and
 * commit those pages one at a time, each under its own lock. The replacing itself is done by
 * functions that work on text alone and count what they change. An error stops the run, and pages
 * committed before it stay rewritten.
 */
#include "wiki_engine/edit/ref_rewrite.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "edit/ref_spans.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/query/page_links.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Writes `text` again with each bracketed reference the index reads from
// it replaced by what `rewrite` makes of its raw text, where it makes
// something; every other byte stays as written.
TextRewrite rewrite_ref_spans(
    std::string_view text,
    const std::function<std::optional<std::string>(std::string_view raw)>& rewrite) {
  TextRewrite result;
  result.text.reserve(text.size());
  // End of the last replaced span in `text`. Copying from here works only because the spans come
  // in text order and do not overlap.
  size_t copied = 0;
  for (const RefSpan& span : bracketed_ref_spans(text)) {
    std::optional<std::string> replaced = rewrite(span.raw_text);
    // `copied` stays put, so the skipped reference goes out unchanged with the next stretch of
    // plain text.
    if (!replaced) continue;
    result.text.append(text.substr(copied, span.begin - copied));
    result.text.append(*replaced);
    copied = span.end;
    ++result.count;
  }
  result.text.append(text.substr(copied));
  return result;
}

// Reads, rewrites and commits one page under its lock. A page whose file is
// gone, unreadable or outside the root is skipped: the references it held
// are no longer there to follow.
WikiResult<uint64_t> rewrite_page_file(const WikiIndex& index, const std::string& page_id,
                                       const std::function<TextRewrite(std::string_view)>& edit) {
  // Taken before the read and held until return, so the text being rewritten and its commit fall
  // under one lock. Failing to get it is an error, unlike a file that cannot be read.
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  WikiResult<std::filesystem::path> file = page_file_inside_root(index.root(), page_id);
  if (!file.ok()) return uint64_t{0};
  WikiResult<std::string> text = read_text_file(*file);
  if (!text.ok()) return uint64_t{0};
  TextRewrite rewritten = edit(*text);
  // The page list comes from the index, and the file may no longer hold the reference; then
  // nothing is committed.
  if (rewritten.count == 0) return uint64_t{0};
  WIKI_TRY(commit_page_edit(index, *file, *text, std::move(rewritten.text), false));
  return rewritten.count;
}

// The total counts references, not pages. The first page that fails ends the loop, and its error
// is returned in place of the total.
WikiResult<uint64_t> rewrite_pages(const WikiIndex& index, const std::vector<std::string>& pages,
                                   const std::function<TextRewrite(std::string_view)>& edit) {
  uint64_t total = 0;
  for (const std::string& page_id : pages) {
    WIKI_ASSIGN_OR_RETURN(uint64_t count, rewrite_page_file(index, page_id, edit));
    total += count;
  }
  return total;
}

}  // namespace

WikiResult<void> check_ref_target(std::string_view target) {
  // Single square brackets are refused but round ones only in pairs: "Plan (old)" passes, "Plan
  // ((old))" does not.
  static constexpr std::string_view kBreaking[] = {"[", "]", "((", "))", "\r", "\n"};
  const bool breaks =
      trim_unicode(target).empty() ||
      std::any_of(std::begin(kBreaking), std::end(kBreaking),
                  [&](std::string_view bad) { return target.find(bad) != std::string_view::npos; });
  if (breaks) return failure(WikiError::other("invalid reference target: " + std::string(target)));
  return {};
}

// Separators are made "/" before the suffixes are stripped, so "notes\a" and "notes/a" give the
// same target.
std::string page_link_target(std::string_view page_id) {
  std::string target(page_id);
  std::replace(target.begin(), target.end(), '\\', '/');
  return strip_md_suffixes(target);
}

TextRewrite rewrite_block_refs_in_text(std::string_view text, std::string_view from,
                                       std::string_view to) {
  const std::string ref_from = "((" + std::string(from) + "))";
  // The closing brackets are part of the pattern, so that renaming "ab" leaves "[[P#^abc]]" alone,
  // and "#^" does the same for a longer id that ends in "ab".
  const std::string link_from = "#^" + std::string(from) + "]]";
  return rewrite_ref_spans(text, [&](std::string_view raw) -> std::optional<std::string> {
    if (raw == ref_from) return "((" + std::string(to) + "))";
    if (raw.starts_with("((") || !raw.ends_with(link_from)) return std::nullopt;
    // Only the tail is exchanged: from "ab" to "cd", "![[P#^ab]]" becomes "![[P#^cd]]", with its
    // page part and embed mark kept.
    raw.remove_suffix(link_from.size());
    return std::string(raw) + "#^" + std::string(to) + "]]";
  });
}

TextRewrite rewrite_page_links_in_text(std::string_view text, const std::vector<std::string>& forms,
                                       std::string_view target) {
  // A base matches as written or without its suffixes, so a link that spells out the file suffix
  // is found even when `forms` holds only the bare name.
  auto names_page = [&](std::string_view base) {
    const std::string bare = strip_md_suffixes(base);
    return std::find(forms.begin(), forms.end(), base) != forms.end() ||
           std::find(forms.begin(), forms.end(), bare) != forms.end();
  };
  return rewrite_ref_spans(text, [&](std::string_view raw) -> std::optional<std::string> {
    if (raw.starts_with("((")) return std::nullopt;
    const bool embed = raw.starts_with("!");
    // Cuts "[[" and "]]", 4 bytes, or "![[" and "]]", 5 bytes: "![[Note#Top]]" has 13 bytes and
    // leaves the 8 of "Note#Top".
    const std::string_view inner = raw.substr(embed ? 3 : 2, raw.size() - (embed ? 5 : 4));
    const size_t hash = inner.find('#');
    if (!names_page(trim_unicode(inner.substr(0, hash)))) return std::nullopt;
    // Starts at the "#" itself, so a heading or block anchor follows the link to its new page.
    const std::string_view suffix =
        hash == std::string_view::npos ? std::string_view() : inner.substr(hash);
    return std::string(embed ? "![[" : "[[") + std::string(target) + std::string(suffix) + "]]";
  });
}

WikiResult<uint64_t> rewrite_block_refs(const WikiIndex& index, std::string_view from,
                                        std::string_view to) {
  // Checked before any page is looked up, so a bad target changes no file.
  WIKI_TRY(check_ref_target(to));
  std::vector<std::string> pages;
  {
    // Given back before any page is read: each page's re-index takes its own.
    WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
    WIKI_ASSIGN_OR_RETURN(pages, pages_referring_to_block(conn.get(), from));
  }
  return rewrite_pages(index, pages, [&](std::string_view text) {
    return rewrite_block_refs_in_text(text, from, to);
  });
}

WikiResult<uint64_t> rewrite_page_links(const WikiIndex& index, std::string_view from,
                                        std::string_view to) {
  const std::string target = page_link_target(to);
  // The check runs on the converted target, because that is the text written between the brackets.
  WIKI_TRY(check_ref_target(target));
  // The same forms choose the pages and match the links inside them, so the lookup and the rewrite
  // agree on what names the old page.
  const std::vector<std::string> forms = page_link_forms(from);
  std::vector<std::string> pages;
  {
    WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
    WIKI_ASSIGN_OR_RETURN(pages, pages_linking_to(conn.get(), forms));
  }
  return rewrite_pages(index, pages, [&](std::string_view text) {
    return rewrite_page_links_in_text(text, forms, target);
  });
}

}  // namespace wiki
