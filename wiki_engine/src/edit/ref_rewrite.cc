#include "wiki_engine/edit/ref_rewrite.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "edit/code_spans.h"
#include "syntax/pattern.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/query/page_links.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

const re2::RE2& link_regex() {
  static const re2::RE2* const re = compile_pattern(R"((!?)\[\[([^\]]+)\]\])");
  return *re;
}

// Replaces every occurrence of `from` by `to` in [begin, end) of `text`,
// appending to `out`; one left-to-right pass, nothing inserted is searched.
uint64_t replace_all(std::string_view text, std::string_view from, std::string_view to,
                     std::string& out) {
  uint64_t count = 0;
  size_t at = 0;
  for (size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, at)) {
    out.append(text.substr(at, found - at));
    out.append(to);
    at = found + from.size();
    ++count;
  }
  out.append(text.substr(at));
  return count;
}

// Applies `rewrite` to each stretch of `text` outside code and copies the
// code unchanged.
TextRewrite rewrite_prose(
    std::string_view text,
    const std::function<uint64_t(std::string_view prose, std::string& out)>& rewrite) {
  TextRewrite result;
  result.text.reserve(text.size());
  size_t copied = 0;
  for_each_prose_range(text, [&](size_t begin, size_t end) {
    result.text.append(text.substr(copied, begin - copied));
    result.count += rewrite(text.substr(begin, end - begin), result.text);
    copied = end;
  });
  result.text.append(text.substr(copied));
  return result;
}

// Reads, rewrites and commits one page under its lock. A page whose file is
// gone, unreadable or outside the root is skipped: the references it held
// are no longer there to follow.
WikiResult<uint64_t> rewrite_page_file(const WikiIndex& index, const std::string& page_id,
                                       const std::function<TextRewrite(std::string_view)>& edit) {
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  WikiResult<std::filesystem::path> file = page_file_inside_root(index.root(), page_id);
  if (!file.ok()) return uint64_t{0};
  WikiResult<std::string> text = read_text_file(*file);
  if (!text.ok()) return uint64_t{0};
  TextRewrite rewritten = edit(*text);
  if (rewritten.count == 0) return uint64_t{0};
  WIKI_TRY(commit_page_edit(index, *file, *text, std::move(rewritten.text), false));
  return rewritten.count;
}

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
  static constexpr std::string_view kBreaking[] = {"[[", "]]", "((", "))", "\r", "\n"};
  const bool breaks =
      trim_unicode(target).empty() ||
      std::any_of(std::begin(kBreaking), std::end(kBreaking),
                  [&](std::string_view bad) { return target.find(bad) != std::string_view::npos; });
  if (breaks) return failure(WikiError::other("invalid reference target: " + std::string(target)));
  return {};
}

std::string page_link_target(std::string_view page_id) {
  std::string target(page_id);
  std::replace(target.begin(), target.end(), '\\', '/');
  return strip_md_suffixes(target);
}

TextRewrite rewrite_block_refs_in_text(std::string_view text, std::string_view from,
                                       std::string_view to) {
  const std::string ref_from = "((" + std::string(from) + "))";
  const std::string ref_to = "((" + std::string(to) + "))";
  const std::string link_from = "#^" + std::string(from) + "]]";
  const std::string link_to = "#^" + std::string(to) + "]]";
  TextRewrite refs = rewrite_prose(text, [&](std::string_view prose, std::string& out) {
    return replace_all(prose, ref_from, ref_to, out);
  });
  TextRewrite links = rewrite_prose(refs.text, [&](std::string_view prose, std::string& out) {
    return replace_all(prose, link_from, link_to, out);
  });
  links.count += refs.count;
  return links;
}

TextRewrite rewrite_page_links_in_text(std::string_view text, const std::vector<std::string>& forms,
                                       std::string_view target) {
  auto names_page = [&](std::string_view base) {
    const std::string bare = strip_md_suffixes(base);
    return std::find(forms.begin(), forms.end(), base) != forms.end() ||
           std::find(forms.begin(), forms.end(), bare) != forms.end();
  };
  return rewrite_prose(text, [&](std::string_view prose, std::string& out) {
    uint64_t count = 0;
    size_t copied = 0;
    for_each_match(link_regex(), prose, [&](const re2::StringPiece* g) {
      const std::string_view inner(g[2].data(), g[2].size());
      const size_t hash = inner.find('#');
      const std::string_view base = trim_unicode(inner.substr(0, hash));
      if (!names_page(base)) return;
      const std::string_view suffix =
          hash == std::string_view::npos ? std::string_view() : inner.substr(hash);
      const size_t start = offset_in(prose, g[0]);
      out.append(prose.substr(copied, start - copied));
      out.append(g[1].data(), g[1].size());
      out.append("[[");
      out.append(target);
      out.append(suffix);
      out.append("]]");
      copied = start + g[0].size();
      ++count;
    });
    out.append(prose.substr(copied));
    return count;
  });
}

WikiResult<uint64_t> rewrite_block_refs(const WikiIndex& index, std::string_view from,
                                        std::string_view to) {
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
  WIKI_TRY(check_ref_target(target));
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
