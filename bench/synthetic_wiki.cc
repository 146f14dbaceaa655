/*
 * Builds Markdown pages from numbers alone and writes them as a wiki folder. A page's path, name
 * and anchors follow from its index by arithmetic, so a link can point at a block of a page that
 * has not been generated yet. Words and link targets come from a random generator seeded per page,
 * so a page's text does not depend on which pages were made before it. The writer goes through the
 * indexes and counts pages and bytes; the long page is built apart and only returned as text.
 */
#include "synthetic_wiki.h"

#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

namespace wiki::bench {
namespace {

const char* const kFolders[] = {"concepts", "pages", "sources", "daily", "raw"};
const char* const kWords[] = {"graph",   "index",  "note",    "outline", "review", "source",
                              "concept", "anchor", "block",   "page",    "link",   "search",
                              "ranking", "import", "summary", "health",  "query",  "tree"};

// A stable anchor for block `b` of page `p`: "b-" and 8 letters or digits.
std::string anchor_id(int p, int b) {
  static const char kAlnum[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Block steps of 7 stay below the page step of 131 for up to 19 blocks, so no two blocks share a
  // value. The cast comes before the multiplication because the long page's numbers times 131
  // exceed an int.
  uint64_t v = static_cast<uint64_t>(p) * 131 + static_cast<uint64_t>(b) * 7 + 12345;
  std::string id = "b-";
  for (int i = 0; i < 8; ++i) {
    // Writes v in base 62, lowest digit first. Page 0, block 0 has v = 12345, digits 7, 13, 3 and
    // then zeros: "b-hndaaaaa". Eight digits hold far more than v reaches, so distinct values keep
    // distinct anchors.
    id += kAlnum[v % 62];
    v /= 62;
  }
  return id;
}

std::string sentence(std::mt19937& rng, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    // The standard fixes the sequence of mt19937 but not that of its distributions; one of those
    // here could change the words between libraries.
    s += kWords[rng() % std::size(kWords)];
  }
  return s;
}

std::string page_name(int index) { return fmt::format("Topic {:05d}", index); }

// The long page numbers its anchors as pages beyond any index of the wiki,
// ten blocks to each, so they never repeat an anchor of a wiki page.
constexpr int kLongPageAnchorBase = 1 << 24;

}  // namespace

std::string synthetic_page_id(int index) {
  // Page 42 falls in folder 42 % 5 = 2: "sources/Topic 00042.md".
  return fmt::format("{}/{}.md", kFolders[index % std::size(kFolders)], page_name(index));
}

std::string synthetic_page_text(int index, int pages, uint32_t seed, Linking linking) {
  std::mt19937 rng(seed * 7919u + static_cast<uint32_t>(index));
  // `pages` must be above zero. The page drawn may be the one being written.
  auto other = [&] { return static_cast<int>(rng() % static_cast<uint32_t>(pages)); };
  int links = 0;
  auto link = [&]() -> std::string {
    const int o = other();
    if (linking == Linking::kSparse) {
      // On every 190th page the first call gives a link and the later ones plain words; other
      // pages get words only. 10,000 pages hold 53 links.
      if (index % 190 != 0 || links++ > 0) return kWords[o % std::size(kWords)];
      return fmt::format("[[{}]]", page_name(o));
    }
    switch (rng() % 4) {
      case 0:
        return fmt::format("[[{}]]", page_name(o));
      case 1:
        // Blocks 0 to 7 all exist, since each page anchors nine blocks, 0 to 8. Dropping anchors
        // below would leave such references without a target.
        return fmt::format("(({}))", anchor_id(o, static_cast<int>(rng() % 8)));
      case 2:
        return fmt::format("[[{}#^{}]]", page_name(o), anchor_id(o, 1));
      default:
        return fmt::format("#{}", kWords[rng() % std::size(kWords)]);
    }
  };
  std::string t;
  if (linking == Linking::kSparse) {
    t += fmt::format("---\ntitle: {}\n---\n\n", page_name(index));
  } else {
    t += fmt::format("---\ntitle: {}\ntags: [bench, {}]\n---\n\n", page_name(index),
                     kWords[index % std::size(kWords)]);
  }
  // Numbers the anchored blocks in page order; the table, the code block and the last paragraph
  // carry no anchor and take no number.
  int b = 0;
  t += fmt::format("# {} ^{}\n\n", page_name(index), anchor_id(index, b++));
  t += fmt::format("status:: active\nowner:: bench ^{}\n\n", anchor_id(index, b++));
  t += fmt::format("{} {} {} {}. ^{}\n\n", sentence(rng, 12), link(), sentence(rng, 8), link(),
                   anchor_id(index, b++));
  t += fmt::format("## {} ^{}\n\n", sentence(rng, 3), anchor_id(index, b++));
  t += fmt::format("- {} {} ^{}\n", sentence(rng, 6), link(), anchor_id(index, b++));
  // The two leading spaces nest this item under the one before.
  t += fmt::format("  - {} {} {} ^{}\n", sentence(rng, 5), link(), link(), anchor_id(index, b++));
  t += fmt::format("- {} {} {} ^{}\n\n", sentence(rng, 7), link(), link(), anchor_id(index, b++));
  t += fmt::format("| key | value |\n| --- | --- |\n| {} | {} |\n| {} | {} |\n\n",
                   kWords[rng() % std::size(kWords)], link(), kWords[rng() % std::size(kWords)],
                   link());
  t += fmt::format("```cpp\nint f() {{ return {}; }}\n```\n\n", rng() % 100);
  t += fmt::format("> {} {} {} ^{}\n\n", sentence(rng, 9), link(), link(), anchor_id(index, b++));
  t += fmt::format("{} {} {} {} {} ^{}\n\n", sentence(rng, 15), link(), link(), link(), link(),
                   anchor_id(index, b++));
  t += fmt::format("{} {} {} {}\n", sentence(rng, 10), link(), link(), link());
  return t;
}

// Cannot clash with a generated page, as those are all named Topic and a number.
const char* const kLongPageId = "pages/Long Page.md";

std::string synthetic_long_page_text(int blocks, int pages, uint32_t seed) {
  std::mt19937 rng(seed * 104729u);
  auto link = [&] { return fmt::format("[[{}]]", page_name(static_cast<int>(rng() % pages))); };
  std::string t = "---\ntitle: Long Page\n---\n\n";
  for (int b = 0; b < blocks; ++b) {
    // Block 25 becomes block 5 of page base + 2.
    const std::string anchor = anchor_id(kLongPageAnchorBase + b / 10, b % 10);
    // Four kinds in turn, two of them with a link, so 1,000 blocks hold 500 links.
    switch (b % 4) {
      case 0:
        t += fmt::format("## {} ^{}\n\n", sentence(rng, 4), anchor);
        break;
      case 1:
        t += fmt::format("{} {} {}. ^{}\n\n", sentence(rng, 14), link(), sentence(rng, 10), anchor);
        break;
      case 2:
        t += fmt::format("- {} {} ^{}\n\n", sentence(rng, 8), link(), anchor);
        break;
      default:
        t += fmt::format("> {} ^{}\n\n", sentence(rng, 12), anchor);
        break;
    }
  }
  return t;
}

SyntheticWikiStats write_synthetic_wiki(const std::string& root, int pages, uint32_t seed,
                                        Linking linking) {
  namespace fs = std::filesystem;
  SyntheticWikiStats stats;
  // The folders must exist first, because opening an output stream does not create them.
  for (const char* folder : kFolders) fs::create_directories(fs::path(root) / folder);
  for (int i = 0; i < pages; ++i) {
    const std::string text = synthetic_page_text(i, pages, seed, linking);
    // Binary mode writes the text unchanged, so the bytes counted match the file's size.
    std::ofstream out(fs::path(root) / synthetic_page_id(i), std::ios::binary);
    out << text;
    stats.pages += 1;
    stats.bytes += text.size();
  }
  return stats;
}

}  // namespace wiki::bench
