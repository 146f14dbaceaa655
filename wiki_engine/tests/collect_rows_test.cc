// The two row collectors: the strict one fails on the first unreadable row,
// the lenient one leaves such rows out; a failing step fails both.
#include "sqlite/collect_rows.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/sqlite/connection.h"

namespace wiki {
namespace {

// Each row's `x` is read as an integer, so a text value is unreadable. The
// value 99 makes the step itself fail (an integer overflow in SQL).
constexpr char kSelect[] =
    "SELECT CASE WHEN x = 99 THEN abs(-9223372036854775807 - 1) ELSE x END AS x "
    "FROM t ORDER BY rowid";

WikiResult<int64_t> read_x(const Row& row) { return row.int64("x"); }

// Makes the default logger write into a buffer for the lifetime of the
// object.
class CapturedDefaultLog {
 public:
  CapturedDefaultLog()
      : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16)),
        saved_(spdlog::default_logger()) {
    sink_->set_pattern("%v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("captured", sink_));
  }
  ~CapturedDefaultLog() { spdlog::set_default_logger(saved_); }
  std::vector<std::string> lines() const { return sink_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> saved_;
};

class CollectRows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = Connection::open(":memory:");
    ASSERT_TRUE(conn.ok());
    db_ = std::move(conn).value();
    ASSERT_TRUE(db_.exec("CREATE TABLE t (x)").ok());
  }

  Statement select(const std::string& values) {
    EXPECT_TRUE(db_.exec("DELETE FROM t").ok());
    if (!values.empty()) {
      EXPECT_TRUE(db_.exec("INSERT INTO t (x) VALUES " + values).ok()) << values;
    }
    auto stmt = db_.prepare(kSelect);
    EXPECT_TRUE(stmt.ok());
    return std::move(stmt).value();
  }

  Connection db_;
};

TEST_F(CollectRows, StrictAndLenientRules) {
  struct Case {
    std::string values;                          // rows of t, in order
    std::optional<std::vector<int64_t>> strict;  // none: the read fails
    std::optional<std::vector<int64_t>> lenient;
  };
  const Case cases[] = {
      {"", std::vector<int64_t>{}, std::vector<int64_t>{}},
      {"(1), (2), (3)", std::vector<int64_t>{1, 2, 3}, std::vector<int64_t>{1, 2, 3}},
      {"(1), ('two'), (3)", std::nullopt, std::vector<int64_t>{1, 3}},
      {"('one'), ('two')", std::nullopt, std::vector<int64_t>{}},
      {"(1), (99), (3)", std::nullopt, std::nullopt},
      {"('one'), (99)", std::nullopt, std::nullopt},
  };
  auto expect = [](const WikiResult<std::vector<int64_t>>& got,
                   const std::optional<std::vector<int64_t>>& want, const std::string& values) {
    ASSERT_EQ(got.ok(), want.has_value()) << values;
    if (want) {
      EXPECT_EQ(*got, *want) << values;
    } else {
      EXPECT_EQ(got.error().kind, WikiErrorKind::Sql) << values;
    }
  };
  for (const Case& c : cases) {
    Statement strict_stmt = select(c.values);
    expect(collect_rows(strict_stmt, read_x), c.strict, c.values);
    Statement lenient_stmt = select(c.values);
    expect(collect_readable_rows(lenient_stmt, read_x), c.lenient, c.values);
  }
}

TEST_F(CollectRows, StrictFailureLeavesTheStatementReadyToRunAgain) {
  Statement stmt = select("(1), ('two'), (3)");
  ASSERT_FALSE(collect_rows(stmt, read_x).ok());
  // Reset: stepping again starts over instead of going on after the bad row.
  ASSERT_TRUE(*stmt.step());
  EXPECT_EQ(*stmt.row().int64("x"), 1);
}

TEST_F(CollectRows, LenientLogsSkippedRowsOnlyWhenTheCallerNamesThem) {
  {
    CapturedDefaultLog log;
    Statement stmt = select("(1), ('two'), ('three')");
    ASSERT_TRUE(collect_readable_rows(stmt, read_x).ok());
    EXPECT_TRUE(log.lines().empty());
  }
  CapturedDefaultLog log;
  Statement stmt = select("(1), ('two'), ('three')");
  ASSERT_TRUE(collect_readable_rows(stmt, read_x, "number").ok());
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_TRUE(
        line.starts_with("skipping unreadable number row: sqlite error: Invalid column "
                         "type"))
        << line;
  }
}

}  // namespace
}  // namespace wiki
