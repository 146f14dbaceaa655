#include "index/loaded_targets.h"

namespace wiki {
namespace {

// The folders a name without "/" is looked for in, as resolve.cc has them.
constexpr std::string_view kNameFolders[] = {"pages/", "concepts/", "sources/", "daily/", "raw/"};

}  // namespace

void LoadedTargets::add_page(const PageRows& rows) {
  page_ids_.insert(rows.id);
  titles_.insert(rows.title);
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
  std::string candidate;
  for (std::string_view folder : kNameFolders) {
    candidate.assign(folder);
    candidate += page;
    candidate += ".md";
    if (page_ids_.contains(candidate)) return true;
  }
  return titles_.contains(page);
}

}  // namespace wiki
