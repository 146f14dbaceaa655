// The workflow task store on a real index: saves keep the row (and so the
// task's events), rows with damaged texts still load, listings clamp and
// order, and unreadable rows are left out.
#include "wiki_engine/store/workflow_store.h"

#include <gtest/gtest.h>

#include <string>

#include "support/index_fixture.h"
#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

using Rows = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so each one works on its own wiki_; the row
// counts of one asserted below depend on that.
class WorkflowStore : public ::testing::Test {
 protected:
  const WikiIndex& index() const { return wiki_.index(); }
  void exec(const std::string& sql) { wiki_.exec(sql); }
  Rows rows(const std::string& sql) { return wiki_.rows(sql); }
  void add_page(const std::string& id, const Rows& blocks) { wiki_.add_page(id, blocks); }

  testing::TestWiki wiki_;

  // Sets only what a plain ingest task needs and leaves plan, report, error and auto_apply at
  // their defaults. The two times are parameters because the listing order and the updated_at
  // checks depend on them.
  static WikiWorkflowTask task(const std::string& id, int64_t created, int64_t updated) {
    WikiWorkflowTask t;
    t.id = id;
    t.kind = WikiWorkflowKind::Ingest;
    t.status = WikiWorkflowStatus::Planning;
    t.title = "Ingest a.pdf";
    t.source_path = "/home/u/a.pdf";
    t.created_at = created;
    t.updated_at = updated;
    return t;
  }

  // A row written with SQL, each text given as SQL.
  void insert_row(const std::string& id, const std::string& kind, const std::string& status,
                  const std::string& plan, const std::string& report) {
    // The id is quoted here, but the other four values are pasted in as they come, so callers pass
    // text with its own SQL quotes, such as "'ingest'". The fixed auto_apply of 7 lets a test see
    // how an integer other than 0 or 1 loads.
    exec(
        "INSERT INTO wiki_workflow_tasks (id, kind, status, title, auto_apply, plan_json, "
        "report_json, created_at, updated_at) VALUES ('" +
        id + "', " + kind + ", " + status + ", 'T', 7, " + plan + ", " + report + ", 1, 2)");
  }
};

// The events are attached before three further saves of the same id. Finding both afterwards shows
// that a save updates the row in place; replacing it would put the events that hang on it at risk.
TEST_F(WorkflowStore, SavingAgainKeepsTheRowAndItsEvents) {
  WikiWorkflowTask t = task("wiki-ingest-1", 10, 10);
  ASSERT_TRUE(save_workflow_task(index(), t).ok());
  ASSERT_TRUE(append_workflow_event(index(), t.id, WikiWorkflowStatus::Planning,
                                    "Ingest workflow created", std::nullopt)
                  .ok());
  // The keys go in as z, a and are expected in the stored text as a, z, so the check on
  // details_json also pins the sorted key order.
  ASSERT_TRUE(append_workflow_event(index(), t.id, WikiWorkflowStatus::AwaitingConfirmation,
                                    "Ingest plan ready", parse_json("{\"z\":1,\"a\":[]}").value())
                  .ok());
  for (WikiWorkflowStatus status : {WikiWorkflowStatus::Applying, WikiWorkflowStatus::Verifying,
                                    WikiWorkflowStatus::Completed}) {
    t.status = status;
    // Three passes take updated_at from 10 to 13, the value the final load must return.
    t.updated_at += 1;
    auto saved = save_workflow_task(index(), t);
    ASSERT_TRUE(saved.ok()) << saved.error().display();
  }

  auto events = list_workflow_events(index(), t.id);
  ASSERT_TRUE(events.ok()) << events.error().display();
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].message, "Ingest workflow created");
  EXPECT_FALSE((*events)[0].details);
  EXPECT_EQ((*events)[1].status, WikiWorkflowStatus::AwaitingConfirmation);
  // Ids rise in the order of appending, which is also the order of the listing.
  EXPECT_LT((*events)[0].id, (*events)[1].id);
  EXPECT_EQ(rows("SELECT details_json FROM wiki_workflow_events ORDER BY id"),
            (std::vector<std::string>{"NULL", "{\"a\":[],\"z\":1}"}));

  // Four saves under one id must leave one row.
  EXPECT_EQ(rows("SELECT count(*) FROM wiki_workflow_tasks"), std::vector<std::string>{"1"});
  auto loaded = load_workflow_task(index(), t.id);
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  EXPECT_EQ(loaded->status, WikiWorkflowStatus::Completed);
  EXPECT_EQ(loaded->updated_at, 13);
}

TEST_F(WorkflowStore, SavedTaskLoadsBackFieldByField) {
  WikiWorkflowTask t = task("wiki-maintenance-2", 5, 6);
  t.kind = WikiWorkflowKind::Maintenance;
  // An absent path must be stored as SQL NULL, not as empty text; the row check at the end looks
  // for that.
  t.source_path.reset();
  t.instructions = "be brief";
  t.auto_apply = true;
  t.error = "model timed out";
  WikiWorkflowOperation op;
  op.id = "inspect";
  op.action = "manual";
  op.title = "Look";
  op.description = "Look at it";
  op.payload = JsonValue::object();
  op.status = WikiWorkflowStepStatus::Skipped;
  op.result = parse_json("{\"manual\":true,\"message\":\"Look at it\"}").value();
  t.plan = {"Plan", {op}, {"w"}};
  t.report.applied = 1;
  // A default report is set here so that a present but empty value makes the round trip too.
  t.report.health_after = WikiHealthReport{};
  ASSERT_TRUE(save_workflow_task(index(), t).ok());

  auto loaded = load_workflow_task(index(), t.id);
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  // Comparing the JSON of both tasks covers every field the writer emits in one check, nested plan
  // and report included. A field the writer does not emit would need its own check.
  std::string expected, actual;
  write_workflow_task_json(t, expected);
  write_workflow_task_json(*loaded, actual);
  EXPECT_EQ(actual, expected);
  // The JSON comparison cannot show how values sit in the table, so this pins the column forms:
  // lower-case names, 1 for true and NULL for no path.
  EXPECT_EQ(rows("SELECT kind, status, auto_apply, source_path FROM wiki_workflow_tasks"),
            std::vector<std::string>{"maintenance|planning|1|NULL"});
}

TEST_F(WorkflowStore, RowFallbacks) {
  // Names match by exact case, so 'Ingest' falls back to Maintenance, and the unmatched 'Done'
  // becomes Failed. The unparsable plan loads as an empty one and the negative count as 0, yet the
  // load itself succeeds.
  insert_row("caps", "'Ingest'", "'Done'", "'not json'", "'{\"applied\":-1}'");
  insert_row("good", "'ingest'", "'partial'", "'{\"summary\":\"s\"}'", "'{}'");
  // The operation has no payload, and the plan then loads with no operations instead of failing
  // the task. The report is valid JSON but an array, which does not stop the load either.
  insert_row("no-payload", "'ingest'", "'applying'",
             "'{\"operations\":[{\"id\":\"a\",\"action\":\"b\",\"title\":\"c\","
             "\"description\":\"d\"}]}'",
             "'[]'");

  auto caps = load_workflow_task(index(), "caps");
  ASSERT_TRUE(caps.ok()) << caps.error().display();
  EXPECT_EQ(caps->kind, WikiWorkflowKind::Maintenance);
  EXPECT_EQ(caps->status, WikiWorkflowStatus::Failed);
  EXPECT_EQ(caps->plan, WikiWorkflowPlan{});
  EXPECT_EQ(caps->report.applied, 0u);
  EXPECT_TRUE(caps->auto_apply);  // any non-zero integer

  auto good = load_workflow_task(index(), "good");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good->kind, WikiWorkflowKind::Ingest);
  EXPECT_EQ(good->plan.summary, "s");
  auto no_payload = load_workflow_task(index(), "no-payload");
  ASSERT_TRUE(no_payload.ok());
  EXPECT_TRUE(no_payload->plan.operations.empty());
}

TEST_F(WorkflowStore, NotFoundOnlyWithoutARow) {
  auto missing = load_workflow_task(index(), "wiki-ingest-none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "other: wiki workflow task not found: wiki-ingest-none");

  // A row that cannot be read is reported as what it is, not as missing.
  exec(
      "INSERT INTO wiki_workflow_tasks (id, kind, status, title, plan_json, report_json, "
      "created_at, updated_at) VALUES ('broken', 'ingest', 'planning', 'T', '{}', '{}', 'soon', "
      "1)");
  // SQLite keeps 'soon' as text because it does not convert to a number, so reading created_at as
  // an integer fails with an Sql error.
  auto broken = load_workflow_task(index(), "broken");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind, WikiErrorKind::Sql);
}

TEST_F(WorkflowStore, ListingClampsOrdersAndSkipsUnreadableRows) {
  ASSERT_TRUE(save_workflow_task(index(), task("old", 1, 5)).ok());
  ASSERT_TRUE(save_workflow_task(index(), task("tie-older", 2, 9)).ok());
  ASSERT_TRUE(save_workflow_task(index(), task("tie-newer", 3, 9)).ok());
  // The blob makes created_at unreadable, while updated_at 8 places the row between the two tasks
  // at 9 and the one at 5. The limit of 3 below relies on that position.
  exec(
      "INSERT INTO wiki_workflow_tasks (id, kind, status, title, plan_json, report_json, "
      "created_at, updated_at) VALUES ('broken', 'ingest', 'planning', 'T', '{}', '{}', x'00', 8)");

  auto ids = [&](uint32_t limit) {
    std::vector<std::string> out;
    auto tasks = list_workflow_tasks(index(), limit);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns one; the if then guards the access.
    EXPECT_TRUE(tasks.ok()) << tasks.error().display();
    if (tasks.ok()) {
      for (const auto& t : *tasks) out.push_back(t.id);
    }
    return out;
  };
  // A limit of 0 is raised to 1. Both ties have updated_at 9, and the one created at 3 comes
  // before the one created at 2.
  EXPECT_EQ(ids(0), std::vector<std::string>{"tie-newer"});
  EXPECT_EQ(ids(1000), (std::vector<std::string>{"tie-newer", "tie-older", "old"}));
  // The unreadable row still uses up a place: the first three rows are tie-newer, tie-older and
  // broken, and dropping the last leaves two, with "old" beyond the limit.
  EXPECT_EQ(ids(3), (std::vector<std::string>{"tie-newer", "tie-older"}));
}

TEST_F(WorkflowStore, UpdatePlanTouchesOnlyItsColumns) {
  WikiWorkflowTask t = task("wiki-ingest-3", 1, 1);
  // Report and error get values other than their defaults, so an update that overwrote them would
  // show.
  t.report.applied = 4;
  t.error = "kept";
  ASSERT_TRUE(save_workflow_task(index(), t).ok());
  WikiWorkflowPlan plan{"new plan", {}, {}};
  ASSERT_TRUE(update_workflow_plan(index(), t.id, plan, WikiWorkflowStatus::Applying, true).ok());
  // Updating an unknown id succeeds without effect, and the count at the end confirms that no row
  // was inserted for it.
  ASSERT_TRUE(
      update_workflow_plan(index(), "nobody", plan, WikiWorkflowStatus::Failed, false).ok());

  auto loaded = load_workflow_task(index(), t.id);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->plan.summary, "new plan");
  EXPECT_EQ(loaded->status, WikiWorkflowStatus::Applying);
  EXPECT_TRUE(loaded->auto_apply);
  // No time is passed to the update, so the store must set a later one itself.
  EXPECT_GT(loaded->updated_at, 1);
  EXPECT_EQ(loaded->report.applied, 4u);
  EXPECT_EQ(loaded->error, "kept");
  EXPECT_EQ(rows("SELECT count(*) FROM wiki_workflow_tasks"), std::vector<std::string>{"1"});
}

TEST_F(WorkflowStore, EventsWithDamagedDetailsOrStatus) {
  ASSERT_TRUE(save_workflow_task(index(), task("t", 1, 1)).ok());
  // An unmatched status loads as Failed and unparsable details load as none, both without losing
  // the event. The array '[1]' shows that details need not be an object.
  exec(
      "INSERT INTO wiki_workflow_events (task_id, status, message, details_json, created_at) "
      "VALUES ('t', 'Applied', 'a', '{broken', 1), ('t', 'verifying', 'b', '[1]', 2), "
      "('t', 'applying', 'c', NULL, 'late')");
  auto events = list_workflow_events(index(), "t");
  ASSERT_TRUE(events.ok()) << events.error().display();
  ASSERT_EQ(events->size(), 2u);  // the third row's time is not an integer
  EXPECT_EQ((*events)[0].status, WikiWorkflowStatus::Failed);
  EXPECT_FALSE((*events)[0].details);
  EXPECT_EQ((*events)[1].details, parse_json("[1]").value());
  // A task id with no events gives an empty list, not the not-found error that loading an unknown
  // task gives.
  auto none = list_workflow_events(index(), "other");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace wiki
