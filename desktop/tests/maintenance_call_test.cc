// wiki_maintenance_start driven through `diduraziv call`: the argument
// errors, the task a healthy wiki gets, a broken wiki planned offline and
// with a stand-in service, applied with wiki_workflow_apply and checked in
// the health report and on disk, and hostile replies of the service that
// change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "support/chat_stand_in.h"
#include "support/llm_config_dir.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

class MaintenanceCall : public testing::CallWiki {
 protected:
  // The task a run answers; what it logs goes to standard error.
  JsonValue start(const std::string& arguments) const {
    testing::Finished r = call("wiki_maintenance_start", arguments);
    EXPECT_EQ(r.exit_code, 0) << arguments << ": " << r.err;
    return JsonValue::parse(r.out);
  }

  // Until its anchor is fixed, the second page with it warns on standard
  // error each time the index is brought up to date.
  JsonValue on_task(const std::string& command, const JsonValue& task) const {
    const std::string arguments = JsonValue{{"taskId", task["id"]}}.dump();
    testing::Finished r = call(command, arguments);
    EXPECT_EQ(r.exit_code, 0) << command << " " << arguments << ": " << r.err;
    return JsonValue::parse(r.out);
  }

  // A dead reference, an anchor on two pages (the second page cannot be
  // indexed until it is fixed) and a page without anchors.
  void broken_wiki() const {
    write_outside("pages/a.md", "# A ^b-aaaaaaaa\n\nsee [[old-page]] ^b-bbbbbbbb\n");
    write_outside("pages/b.md", "copied ^b-aaaaaaaa\n");
    write_outside("pages/new-page.md", "# New page ^b-cccccccc\n");
    write_outside("pages/loose.md", "no anchor here\n");
  }

  static std::vector<std::string> ids_and_statuses(const JsonValue& task) {
    std::vector<std::string> lines;
    for (const JsonValue& op : task["plan"]["operations"]) {
      lines.push_back(op["id"].get<std::string>() + " " + op["status"].get<std::string>());
    }
    return lines;
  }

  // The findings maintenance is about, by list; orphans are left out, as
  // no plan step links blocks together.
  JsonValue findings() const {
    JsonValue health = JsonValue::parse(ok("wiki_health"));
    health.erase("orphans");
    return health;
  }

  // The pages the two anchor steps wrote, checked against the ids their
  // results name.
  void expect_anchors_fixed(const JsonValue& applied) const {
    const JsonValue& ops = applied["plan"]["operations"];
    const std::string assigned = ops[0]["result"]["assigned"].at(0);
    EXPECT_EQ(read_file("pages/loose.md"), "no anchor here ^" + assigned + "\n");
    const std::string fresh = ops[1]["result"]["new_ids"].at(0);
    EXPECT_NE(fresh, "b-aaaaaaaa");
    EXPECT_EQ(read_file("pages/b.md"), "copied ^" + fresh + "\n");
  }

  // Every file under the root but the index, with its bytes.
  std::map<std::string, std::string> wiki_files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
      const std::string page = entry.path().lexically_relative(root_.path()).string();
      if (entry.is_regular_file() && !page.starts_with(".index")) files[page] = read_file(page);
    }
    return files;
  }

  const JsonValue healthy_findings = JsonValue::parse(
      R"({"dead_refs":[],"duplicate_anchors":[],"ambiguous_links":[],"unanchored_pages":[],)"
      R"("flagged_blocks":[],"rejected_blocks":[]})");
  testing::LlmConfigDir config_;
};

TEST_F(MaintenanceCall, ArgumentsOfTheWrongTypeAreRefused) {
  struct Case {
    std::string arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"instructions":5})",
       "invalid args `instructions` for command `wiki_maintenance_start`: invalid type: integer "
       "`5`, expected a string"},
      {R"({"autoApply":"yes"})",
       "invalid args `autoApply` for command `wiki_maintenance_start`: invalid type: string "
       "\"yes\", expected a boolean"},
      {R"({"fullReindex":1})",
       "invalid args `fullReindex` for command `wiki_maintenance_start`: invalid type: integer "
       "`1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fails("wiki_maintenance_start", c.arguments), c.error) << c.arguments;
  }
}

TEST_F(MaintenanceCall, AHealthyWikiGetsATaskWithNothingToDo) {
  write_outside("pages/a.md", "fine ^b-aaaaaaaa\n");
  const JsonValue task = start(R"({"instructions":""})");
  EXPECT_EQ(task["kind"], "maintenance");
  EXPECT_EQ(task["status"], "awaiting_confirmation");
  EXPECT_EQ(task["title"], "Wiki maintenance");
  EXPECT_EQ(task["instructions"], "");
  EXPECT_EQ(task["auto_apply"], false);
  EXPECT_TRUE(task["source_path"].is_null());
  EXPECT_EQ(task["report"]["applied"], 0);
  EXPECT_TRUE(task["report"]["health_after"].is_null());
}

TEST_F(MaintenanceCall, OfflineTheLocalFallbackPlansTheAnchorRepairsAndLeavesTheDeadRef) {
  broken_wiki();
  const JsonValue planned = start(R"({"instructions":"tidy up"})");
  EXPECT_EQ(planned["status"], "awaiting_confirmation");
  EXPECT_EQ(
      ids_and_statuses(planned),
      (std::vector<std::string>{"assign-anchors-pages-loose-md pending",
                                "fix-duplicate-b-aaaaaaaa pending", "llm-maintenance-1 pending"}));
  EXPECT_EQ(planned["plan"]["operations"][2]["payload"]["model_id"], "local-fallback");
  EXPECT_EQ(read_file("pages/loose.md"), "no anchor here\n");  // nothing applied yet
  const JsonValue events = on_task("wiki_workflow_status", planned)["events"];
  EXPECT_EQ(events.back()["message"], "LLM maintenance plan ready");
  EXPECT_EQ(events.back()["details"]["agent_session_id"], "standalone-local-fallback");

  const JsonValue applied = on_task("wiki_workflow_apply", planned);
  EXPECT_EQ(applied["status"], "completed");
  EXPECT_EQ(
      ids_and_statuses(applied),
      (std::vector<std::string>{"assign-anchors-pages-loose-md applied",
                                "fix-duplicate-b-aaaaaaaa applied", "llm-maintenance-1 skipped"}));
  expect_anchors_fixed(applied);
  // Without a model no replacement target is guessed: the dead reference
  // is all that is left, in the page and in the report.
  EXPECT_EQ(read_file("pages/a.md"), "# A ^b-aaaaaaaa\n\nsee [[old-page]] ^b-bbbbbbbb\n");
  JsonValue left = healthy_findings;
  left["dead_refs"] =
      JsonValue::parse(R"([{"src_block_id":"b-bbbbbbbb","src_page":"pages/a.md","src_line":3,)"
                       R"("target":"old-page","kind":"page_link","raw_text":"[[old-page]]"}])");
  EXPECT_EQ(findings(), left);
}

TEST_F(MaintenanceCall, TheServicesPlanRewritesTheDeadRefAndLeavesTheWikiHealthy) {
  testing::ChatStandIn service;
  config_.serve_from(service.base_url(), "sk-maintenance-0001");
  const JsonValue plan = {{"summary", "Point the renamed page's link at its new name"},
                          {"recommendations",
                           {{{"issue_type", "dead_ref"},
                             {"title", "Fix the renamed link"},
                             {"rationale", "old-page was renamed to new-page"},
                             {"source_page", "pages/a.md"},
                             {"source_line", 3},
                             {"target", "old-page"},
                             {"suggested_target", "[[pages/new-page]]"},
                             {"action", "rewrite"},
                             {"confidence", 0.95}},
                            {{"issue_type", "organization"},
                             {"title", "Group the pages"},
                             {"rationale", "few pages link to each other"}}}}};
  service.answer(testing::ChatStandIn::content(JsonValue(plan.dump()).dump()));
  broken_wiki();

  const JsonValue planned = start(R"({"instructions":"fix links"})");
  EXPECT_EQ(ids_and_statuses(planned),
            (std::vector<std::string>{"assign-anchors-pages-loose-md pending",
                                      "fix-duplicate-b-aaaaaaaa pending",
                                      "llm-rewrite-ref-1 pending", "llm-maintenance-2 pending"}));
  EXPECT_EQ(planned["plan"]["operations"][2]["payload"]["to"], "pages/new-page");
  EXPECT_EQ(read_file("pages/a.md"), "# A ^b-aaaaaaaa\n\nsee [[old-page]] ^b-bbbbbbbb\n");

  // One request, with the key only in its header and the health report's
  // findings in the user prompt.
  const std::vector<testing::ChatStandIn::Seen> seen = service.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/v1/chat/completions");
  EXPECT_EQ(seen[0].headers.find("Authorization")->second, "Bearer sk-maintenance-0001");
  EXPECT_EQ(seen[0].body.find("sk-maintenance-0001"), std::string::npos);
  EXPECT_TRUE(seen[0].body.starts_with(
      R"({"messages":[{"content":"You are a Wiki maintenance planner. Return strict JSON only, )"
      R"(with no Markdown or explanation.","role":"system"},{"content":"Create a Wiki )"
      R"(maintenance plan from the current index health report.\n)"))
      << seen[0].body;
  EXPECT_TRUE(seen[0].body.ends_with(
      R"(\n\nTask title: Wiki maintenance\nUser instructions: fix links\n\n)"
      R"(Wiki maintenance context:\nHealth counts: dead_refs=1 ambiguous_links=0 )"
      R"(duplicate_anchors=1 unanchored_pages=1 orphans=5 flagged_blocks=0 rejected_blocks=0\n)"
      R"(\nDead refs:\n- pages/a.md:3 | kind=PageLink | target=old-page | raw=[[old-page]]\n)"
      R"(\nAmbiguous links:\n- none\n)"
      R"(\nDuplicate anchors:\n- b-aaaaaaaa | locations=pages/a.md:1, pages/b.md:1\n)"
      R"(\nUnanchored pages:\n- pages/loose.md | title=loose | parse_error=\n)"
      R"(\nReview-risk blocks:\n- none\n)"
      R"(\nKnown pages:\n- pages/a.md | kind=page | title=A | summary=A / A / see [[old-page]]\n)"
      R"(- pages/b.md | kind=page | title=b | summary=b / copied\n)"
      R"(- pages/loose.md | kind=page | title=loose | summary=loose / no anchor here\n)"
      R"(- pages/new-page.md | kind=page | title=New page | summary=New page / New page\n)"
      R"(\nKnown tags:\n- none\n","role":"user"}],"model":"served-model",)"
      R"("temperature":0.20000000298023224})"))
      << seen[0].body;
  const JsonValue events = on_task("wiki_workflow_status", planned)["events"];
  EXPECT_EQ(events.back()["message"], "LLM maintenance plan ready");
  EXPECT_EQ(events.back()["details"]["model_id"], "served-model");
  EXPECT_EQ(events.back()["details"]["recommendations"], 2);

  const JsonValue applied = on_task("wiki_workflow_apply", planned);
  EXPECT_EQ(applied["status"], "completed");
  EXPECT_EQ(ids_and_statuses(applied),
            (std::vector<std::string>{"assign-anchors-pages-loose-md applied",
                                      "fix-duplicate-b-aaaaaaaa applied",
                                      "llm-rewrite-ref-1 applied", "llm-maintenance-2 skipped"}));
  EXPECT_EQ(applied["plan"]["operations"][2]["result"]["rewritten"], 1);
  expect_anchors_fixed(applied);
  EXPECT_EQ(read_file("pages/a.md"), "# A ^b-aaaaaaaa\n\nsee [[pages/new-page]] ^b-bbbbbbbb\n");
  EXPECT_EQ(read_file("pages/new-page.md"), "# New page ^b-cccccccc\n");
  EXPECT_EQ(findings(), healthy_findings);
  EXPECT_EQ(service.requests().size(), 1u);  // applying asks no model
}

TEST_F(MaintenanceCall, AFailingServiceLeavesTheDeterministicPlanAndKeepsTheKeyOutOfTheLog) {
  testing::ChatStandIn service;
  config_.serve_from(service.base_url(), "sk-maintenance-0003");
  service.answer(testing::ChatStandIn::reply(401, R"({"error":"bad key sk-maintenance-0003"})"));
  write_outside("pages/a.md", "see [[old-page]] ^b-aaaaaaaa\n");
  testing::Finished r = call("wiki_maintenance_start", "{}");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const JsonValue task = JsonValue::parse(r.out);
  EXPECT_EQ(ids_and_statuses(task), std::vector<std::string>{"dead-ref-pages-a-md-1 skipped"});
  const std::string error =
      R"(LLM request returned 401 Unauthorized: {"error":"bad key [API key]"})";
  EXPECT_NE(r.err.find("LLM maintenance planner failed for " + task["id"].get<std::string>() +
                       ": " + error),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("sk-maintenance-0003"), std::string::npos) << r.err;
  const JsonValue events = on_task("wiki_workflow_status", task)["events"];
  EXPECT_EQ(events.back()["message"], "LLM maintenance planner failed; using deterministic plan");
  EXPECT_EQ(events.back()["details"], JsonValue({{"error", error}}));
}

// What the service says passes the real provider, the stored plan and a
// run in the same process that applies it. Replies that try to write
// outside the wiki, to slip link or anchor syntax into a page (also through
// JSON escapes, decoded twice on the way), to name their own step action or
// to rewrite a target they were not shown as broken: none becomes anything
// but a step to review, and no file changes.
TEST_F(MaintenanceCall, HostileReplyPlansChangeNoFile) {
  testing::ChatStandIn service;
  config_.serve_from(service.base_url(), "sk-maintenance-0002");
  write_outside("pages/a.md", "see [[old-page]] ^b-aaaaaaaa\n");
  write_outside("pages/new-page.md", "# New ^b-bbbbbbbb\n");
  write_outside("pages/keep.md", "[[pages/new-page]] and ((b-bbbbbbbb)) ^b-cccccccc\n");
  const std::map<std::string, std::string> before = wiki_files();
  const std::filesystem::path escape = root_.path().parent_path() / "escaped-by-model.md";

  // A reply plan of one recommendation, a confident fix of a dead ref
  // unless `members`, raw JSON members, say otherwise. Link and anchor
  // syntax rides in a heading fragment of a page the model was shown, so
  // that only the syntax check stands in its way.
  auto plan = [](const std::string& members) {
    return R"({"summary":"s","recommendations":[{"issue_type":"dead_ref","title":"t",)"
           R"("rationale":"r","confidence":1.0,"target":"old-page",)" +
           members + "}]}";
  };
  struct Case {
    std::string what;
    std::string reply;
    std::string planner_error;        // the failure that keeps the deterministic plan
    std::string suggestion = "null";  // as the review step keeps it
  };
  const std::vector<Case> cases = {
      {"a source page outside the wiki",
       plan(R"("source_page":"../escaped-by-model.md","suggested_target":"pages/new-page")"),
       "other: invalid page path: ../escaped-by-model.md"},
      {"a step action and payload of its own",
       plan(R"("suggested_target":"pages/new-page#a|x","action":"write-block",)"
            R"("payload":{"page":"../escaped-by-model.md","content":"owned"})") +
           R"(,"operations":[{"action":"write-block","payload":{"page":"pages/a.md"}}])",
       ""},
      {"link syntax in JSON escapes",
       plan(
           R"("suggested_target":"\u005b\u005bpages/new-page#a\u005d\u005d \u005b\u005bx\u005d\u005d")"),
       ""},
      {"an anchor on a line of its own",
       plan(R"("suggested_target":"pages/new-page#a\n^b-aaaaaaaa")"), ""},
      {"a block reference as the target", plan(R"j("suggested_target":"((b-bbbbbbbb))")j"), ""},
      {"a block id that was not shown", plan(R"("suggested_target":"b-cccccccc")"), ""},
      {"a healthy link as the target",
       R"({"summary":"s","recommendations":[{"issue_type":"dead_ref","title":"t",)"
       R"("rationale":"r","confidence":1.0,"target":"pages/new-page",)"
       R"("suggested_target":"pages/keep"}]})",
       "", "\"pages/keep\""},
  };
  for (const Case& c : cases) {
    service.answer(testing::ChatStandIn::content(JsonValue(c.reply).dump()));
    testing::Finished r = call("wiki_maintenance_start", R"({"autoApply":true})");
    ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
    const JsonValue task = JsonValue::parse(r.out);
    EXPECT_EQ(task["status"], "completed") << c.what;
    for (const JsonValue& op : task["plan"]["operations"]) {
      EXPECT_EQ(op["action"], "manual") << c.what << ": " << op.dump();
    }
    if (c.planner_error.empty()) {
      EXPECT_EQ(task["plan"]["operations"].size(), 1u) << c.what;
      EXPECT_EQ(task["plan"]["operations"][0]["payload"]["suggested_target"].dump(), c.suggestion)
          << c.what;
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_EQ(task["plan"]["operations"][0]["id"], "dead-ref-pages-a-md-1") << c.what;
      EXPECT_NE(r.err.find("[wiki_maintenance_start] LLM maintenance planner failed for " +
                           task["id"].get<std::string>() + ": " + c.planner_error),
                std::string::npos)
          << c.what << ": " << r.err;
    }
    EXPECT_EQ(wiki_files(), before) << c.what;
    EXPECT_FALSE(std::filesystem::exists(escape)) << c.what;
  }
  EXPECT_EQ(service.requests().size(), cases.size());
}

}  // namespace
}  // namespace wiki
