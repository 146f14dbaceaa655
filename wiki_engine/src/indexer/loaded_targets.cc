#include "indexer/loaded_targets.h"

#include <optional>

namespace wiki {
namespace {

// The folders a name without "/" is looked for in, as resolve.cc has them.
constexpr std::string_view kNameFolders[] = {"pages/", "concepts/", "sources/", "daily/", "raw/"};

// The id less its folder and ".md", for a page in one of kNameFolders: the
// name a page without "/" finds it by. A page further down gives a name
// with "/", which is never looked up.
std::optional<std::string_view> bare_file_name(std::string_view page_id) {
  if (!page_id.ends_with(".md")) return std::nullopt;
  for (std::string_view folder : kNameFolders) {
    if (page_id.starts_with(folder)) {
      return page_id.substr(folder.size(), page_id.size() - folder.size() - 3);
    }
  }
  return std::nullopt;
}

}  // namespace

void LoadedTargets::add_page(const PageRows& rows) {
  page_ids_.insert(rows.id);
  bare_names_.insert(rows.title);
  if (auto name = bare_file_name(rows.id)) bare_names_.emplace(*name);
  // Every block, anchored or not, as the blocks table holds them all.
  for (const Block& block : rows.blocks) block_ids_.insert(block.id);
}

// "#" is ASCII and never part of a longer UTF-8 sequence, so splitting the
// bytes at the first one splits where instr() does.
bool LoadedTargets::resolves(const Ref& ref) const {
  const std::string_view target = ref.target;
  const size_t hash = target.find('#');
  const std::string_view page = target.substr(0, hash);
  const std::string_view fragment =
      hash == std::string_view::npos ? target : target.substr(hash + 1);
  switch (ref.kind) {
    case RefKind::Tag:
    case RefKind::Media:
      return true;
    case RefKind::BlockRef:
      return fragment.starts_with("b-") && block_ids_.contains(fragment);
    case RefKind::Embed:
      if (fragment.starts_with("b-")) return block_ids_.contains(fragment);
      return names_page(page);
    case RefKind::PageLink:
    case RefKind::Heading:
      return names_page(page);
  }
  return false;
}

bool LoadedTargets::names_page(std::string_view page) const {
  if (page.find('/') != std::string_view::npos) {
    if (page.ends_with(".md")) return page_ids_.contains(page);
    return page_ids_.contains(std::string(page) + ".md");
  }
  return bare_names_.contains(page);
}

}  // namespace wiki
