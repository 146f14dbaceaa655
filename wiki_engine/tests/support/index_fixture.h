// TestWiki: a fresh wiki root with an open engine handle and direct SQL on
// its index for building rows and reading them back. IndexFixture: the same
// as a test fixture, with page files written below the root.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/store/engine.h"

namespace wiki::testing {

class TestWiki {
 public:
  TestWiki() {
    PoolSettings settings;
    settings.max_connections = 2;
    settings.worker_threads = 1;
    auto opened = open_wiki_index_at(dir_.path(), settings);
    if (!opened.ok()) {
      ADD_FAILURE() << opened.error().display();
      return;
    }
    index_ = std::move(opened).value();
  }
  TestWiki(const TestWiki&) = delete;
  TestWiki& operator=(const TestWiki&) = delete;

  const std::filesystem::path& root() const { return dir_.path(); }

  const WikiIndex& index() const { return *index_; }

  bool opened() const { return index_ != nullptr; }

  void exec(const std::string& sql) const {
    auto conn = index_->connection();
    ASSERT_TRUE(conn.ok()) << conn.error().display();
    auto result = conn->get().exec(sql);
    ASSERT_TRUE(result.ok()) << sql << ": " << result.error().display();
  }

  // The rows of a query, each column as text ("NULL" for NULL).
  std::vector<std::vector<std::string>> table(const std::string& sql) const {
    auto conn = index_->connection();
    EXPECT_TRUE(conn.ok());
    if (!conn.ok()) return {};
    return table_on(conn->get(), sql);
  }

  // The same on one connection: for what only that connection sees, as a
  // temporary table. Two checkouts of the pool may give two connections.
  static std::vector<std::vector<std::string>> table_on(Connection& conn, const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    if (!stmt.ok()) return out;
    for (;;) {
      auto more = stmt->step();
      EXPECT_TRUE(more.ok()) << sql;
      if (!more.ok() || !*more) break;
      Row row = stmt->row();
      std::vector<std::string> cells;
      for (int i = 0; i < row.column_count(); ++i) cells.push_back(cell(row, i));
      out.push_back(std::move(cells));
    }
    return out;
  }

  // Every row of `sql`, each as its columns' texts joined by "|", for
  // comparing whole tables.
  std::vector<std::string> rows(const std::string& sql) const {
    std::vector<std::string> out;
    for (const std::vector<std::string>& cells : table(sql)) {
      std::string line;
      for (size_t i = 0; i < cells.size(); ++i) {
        if (i) line += "|";
        line += cells[i];
      }
      out.push_back(std::move(line));
    }
    return out;
  }

  static std::string cell(const Row& row, int i) {
    if (auto n = row.optional_int64(i); n.ok()) return *n ? std::to_string(**n) : "NULL";
    if (auto r = row.optional_real(i); r.ok()) return fmt::format("{}", r->value_or(0.0));
    if (auto t = row.optional_text(i); t.ok()) return t->value_or("NULL");
    return "?";
  }

  // A page with the given block ids, inserted straight into the index.
  void add_page(const std::string& page_id, const std::vector<std::string>& block_ids) {
    exec(
        "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
        "VALUES ('" +
        page_id + "', 'T', 0, 0, 'h', 0)");
    int position = 0;
    for (const std::string& id : block_ids) {
      exec(
          "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, "
          "created_at, updated_at) VALUES ('" +
          id + "', '" + page_id + "', " + std::to_string(position++) +
          ", 0, 'paragraph', 'text', 1, 0, 0)");
    }
  }

 private:
  ScratchDir dir_;  // declared first, so it outlives the handle
  std::unique_ptr<WikiIndex> index_;
};

// TestWiki as a test fixture, with page files written below the root.
class IndexFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(wiki_.opened()); }

  const WikiIndex& index() const { return wiki_.index(); }
  std::filesystem::path root() const { return wiki_.root(); }
  std::filesystem::path path(const std::string& rel) const { return wiki_.root() / rel; }

  std::filesystem::path write(const std::string& rel, const std::string& text) const {
    const std::filesystem::path p = path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs SQL that must succeed.
  void exec(const std::string& sql) const { wiki_.exec(sql); }

  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    return wiki_.table(sql);
  }

  // The rows of `sql` appended to `out`, each as its columns' texts joined
  // by "|".
  void append_lines(std::vector<std::string>& out, const std::string& sql) const {
    const std::vector<std::string> lines = wiki_.rows(sql);
    out.insert(out.end(), lines.begin(), lines.end());
  }

  // The single value of a query, or "" when it gives no row.
  std::string value(const std::string& sql) const {
    auto r = rows(sql);
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
  }

  // Runs the full resolution and names the references whose flag it
  // changes, one per line: "" when every flag already was its.
  std::string full_resolution_changes() const {
    const char* kFlags = "SELECT id, target, kind, resolved FROM refs ORDER BY id";
    const auto flags = rows(kFlags);
    {
      auto conn = index().connection();
      EXPECT_TRUE(conn.ok());
      if (!conn.ok()) return "no connection";
      auto resolved = resolve_refs(conn->get());
      EXPECT_TRUE(resolved.ok()) << resolved.error().display();
    }
    const auto full = rows(kFlags);
    if (full.size() != flags.size()) return "row count changed";
    std::string changes;
    for (size_t i = 0; i < flags.size(); ++i) {
      if (flags[i] != full[i]) {
        changes +=
            flags[i][1] + " (" + flags[i][2] + "): " + flags[i][3] + " -> " + full[i][3] + "\n";
      }
    }
    return changes;
  }

 private:
  TestWiki wiki_;
};

}  // namespace wiki::testing
