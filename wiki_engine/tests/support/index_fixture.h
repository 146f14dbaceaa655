// IndexFixture: a fresh wiki root with an opened engine handle, and small
// helpers to write page files and read the index back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "wiki_engine/index/engine.h"

namespace wiki::testing {

class IndexFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_wiki_index_at(dir_.path());
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    index_ = std::move(opened).value();
  }

  const WikiIndex& index() const { return *index_; }
  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path path(const std::string& rel) const { return dir_.path() / rel; }

  std::filesystem::path write(const std::string& rel, const std::string& text) const {
    const std::filesystem::path p = path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs SQL that must succeed.
  void exec(const std::string& sql) const {
    auto conn = index_->connection();
    ASSERT_TRUE(conn.ok());
    auto ran = conn->get().exec(sql);
    ASSERT_TRUE(ran.ok()) << ran.error().display() << "\n" << sql;
  }

  // The rows of a query, each column as text ("NULL" for NULL).
  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    auto conn = index_->connection();
    EXPECT_TRUE(conn.ok());
    if (!conn.ok()) return out;
    auto query = conn->get().prepare(sql);
    EXPECT_TRUE(query.ok()) << sql;
    if (!query.ok()) return out;
    while (true) {
      auto has = query->step();
      EXPECT_TRUE(has.ok());
      if (!has.ok() || !*has) break;
      Row row = query->row();
      std::vector<std::string> cells;
      for (int i = 0; i < row.column_count(); ++i) {
        auto text = row.optional_text(i);
        if (text.ok()) {
          cells.push_back(text->value_or("NULL"));
        } else {
          auto number = row.optional_int64(i);
          if (number.ok()) {
            cells.push_back(number->has_value() ? std::to_string(**number) : "NULL");
          } else {
            auto real = row.optional_real(i);
            cells.push_back(real.ok() && real->has_value() ? std::to_string(**real) : "?");
          }
        }
      }
      out.push_back(std::move(cells));
    }
    return out;
  }

  // The single value of a query, or "" when it gives no row.
  std::string value(const std::string& sql) const {
    auto r = rows(sql);
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
  }

 private:
  ScratchDir dir_;
  std::unique_ptr<WikiIndex> index_;
};

}  // namespace wiki::testing
