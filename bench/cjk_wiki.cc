/*
 * Builds Markdown pages out of random draws from fixed word tables, one table per language.
 * write_cjk_wiki gives each page its own generator, which page_text and sentence draw from in
 * turn, and cjk_words hands out the same tables so a search can be checked against words the pages
 * use.
 */
#include "cjk_wiki.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace wiki::bench {
namespace {

const char* const kFolders[] = {"concepts", "pages", "sources", "daily", "raw"};

const char* const kChinese[] = {"文件", "压缩",   "搜索", "索引", "数据库", "笔记", "页面", "链接",
                                "图表", "系统",   "用户", "时间", "问题",   "方法", "编程", "软件",
                                "网络", "服务器", "设置", "目录", "打开",   "保存", "删除", "修改",
                                "大",   "小",     "新",   "的",   "是",     "在",   "和",   "了",
                                "有",   "这个",   "一个", "我们", "可以",   "需要", "使用", "工作"};
const char* const kJapanese[] = {
    "ファイル", "圧縮",     "検索", "索引",   "データベース", "ノート", "ページ",
    "リンク",   "システム", "時間", "問題",   "方法",         "設定",   "保存",
    "削除",     "開く",     "の",   "を",     "に",           "は",     "が",
    "です",     "ます",     "する", "新しい", "大きい",       "東京",   "日本語"};
const char* const kLatin[] = {"graph", "index", "note", "zip", "SQLite", "2024"};

// N comes from the table passed in, so a table can grow without a change here. About one draw in
// twelve gives a Latin word instead.
template <size_t N>
std::string sentence(std::mt19937& rng, const char* const (&words)[N], int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    // A Latin word stands apart, as such text writes it.
    if (rng() % 12 == 0) {
      s += fmt::format(" {} ", kLatin[rng() % std::size(kLatin)]);
    } else {
      s += words[rng() % N];
    }
  }
  return s + "。";
}

template <size_t N>
std::string page_text(std::mt19937& rng, const char* const (&words)[N], const std::string& title) {
  auto line = [&](int count) { return sentence(rng, words, count); };
  std::string t = fmt::format("# {}\n\n", title);
  t += line(14) + line(10) + "\n\n";
  t += fmt::format("## {}\n\n", line(3));
  t += fmt::format("- {}\n  - {}\n- {}\n\n", line(8), line(6), line(9));
  t += fmt::format("> {}\n\n", line(12));
  t += line(18) + "\n\n";
  t += line(16) + line(8) + "\n";
  return t;
}

}  // namespace

const std::vector<std::string>& cjk_words() {
  // Built on the first call and kept until exit, so the returned reference stays valid. 索引, 方法 and
  // 保存 stand in both tables and so appear twice.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> all(std::begin(kChinese), std::end(kChinese));
    all.insert(all.end(), std::begin(kJapanese), std::end(kJapanese));
    return all;
  }();
  return words;
}

SyntheticWikiStats write_cjk_wiki(const std::string& root, int pages, uint32_t seed) {
  namespace fs = std::filesystem;
  SyntheticWikiStats stats;
  for (const char* folder : kFolders) fs::create_directories(fs::path(root) / folder);
  for (int i = 0; i < pages; ++i) {
    // Seeding by page number keeps a page's draws independent of how many pages are written: with
    // seed 1, page 3 starts from 7922 in a small wiki and a large one.
    std::mt19937 rng(seed * 7919u + static_cast<uint32_t>(i));
    const bool chinese = i % 2 == 0;
    const std::string title = fmt::format("{} {:05d}", chinese ? "主题" : "ページ", i);
    const std::string text =
        chinese ? page_text(rng, kChinese, title) : page_text(rng, kJapanese, title);
    // Language goes by i % 2 and folder by i % 5, so every folder gets both languages once there
    // are ten pages. Page 7 is Japanese and lands in sources.
    std::ofstream out(fs::path(root) / kFolders[i % std::size(kFolders)] / (title + ".md"),
                      std::ios::binary);
    out << text;
    stats.pages += 1;
    stats.bytes += text.size();
  }
  return stats;
}

}  // namespace wiki::bench
