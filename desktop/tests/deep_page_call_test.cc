// Pages nested 20,000 levels deep, as lists and as quotes, driven through
// `diduraziv call` and `diduraziv serve`: every command on them answers,
// with a result or its error, and serve goes on serving.
#include <httplib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "support/serve_process.h"
#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

using testing::Finished;

// Builds two pages whose innermost block lies 20,000 markers deep and sends the same list of
// commands at them, first as separate command line runs, then as HTTP posts to one server. The
// list depends on its order and ends by deleting the page, so each test writes the pages before
// using it. A refusal with a reason counts as an answer; a crash, a lost connection or an error
// without text does not.
constexpr int kLevels = 20000;

// All the markers stand on one line, so the text grows in step with the depth: "- " repeated
// 20,000 times is 40,000 bytes. Indenting every level on a line of its own would need about 400
// MB.
std::string nested(const std::string& opening, const std::string& innermost) {
  std::string text;
  for (int i = 0; i < kLevels; ++i) text += opening;
  return text + innermost + "\n";
}

// commands_on puts page and block between JSON quotes without escaping, so neither may contain a
// quote or a backslash. The block name must also match the anchor written after ^ in text.
struct DeepPage {
  std::string page;
  std::string text;
  std::string block;  // the anchored innermost block
};

// Built on the first call and kept, so the references the tests hold stay valid.
const std::vector<DeepPage>& deep_pages() {
  static const std::vector<DeepPage> pages = {
      {"pages/deep-list.md", "# Deep list\n\n" + nested("- ", "d ^b-deeplis1"), "b-deeplis1"},
      {"pages/deep-quotes.md", "# Deep quotes\n\n" + nested(">", " q ^b-deepquo1"), "b-deepquo1"},
  };
  return pages;
}

// Every command that reads or edits a page or its blocks, with arguments
// naming the deep page; the renames and the delete come last.
std::vector<std::pair<std::string, std::string>> commands_on(const DeepPage& deep) {
  const std::string page = "\"" + deep.page + "\"";
  const std::string block = "\"" + deep.block + "\"";
  // The first rename moves the page to pages/moved.md and the second brings it back, so the
  // deletes at the end still use the right name. A command that answers with an error does not
  // stop the ones after it.
  return {
      {"wiki_read", "{\"page\":" + page + "}"},
      {"wiki_outline", "{\"page\":" + page + "}"},
      {"wiki_get_page", "{\"page\":" + page + "}"},
      {"wiki_list_pages", "{}"},
      {"wiki_list_attachments", "{\"page\":" + page + "}"},
      {"wiki_backlinks", "{\"target\":" + page + "}"},
      {"wiki_get_block", "{\"id\":" + block + "}"},
      {"wiki_neighbors", "{\"id\":" + page + ",\"depth\":2}"},
      {"wiki_graph", "{}"},
      {"wiki_health", "{}"},
      {"wiki_stats", "{}"},
      {"wiki_orphans", "{}"},
      {"wiki_unanchored_pages", "{}"},
      {"wiki_dead_refs", "{}"},
      {"wiki_duplicate_anchors", "{}"},
      {"wiki_ambiguous_links", "{}"},
      {"wiki_review_queue", "{}"},
      {"wiki_search", R"({"query":{"fts":"d"}})"},
      {"wiki_search_unified", R"({"query":{"fts":"q"}})"},
      {"wiki_query", R"({"query":{"fts":"d"}})"},
      {"wiki_ask", R"({"question":"what is deep?"})"},
      {"wiki_set_property", "{\"blockId\":" + block + ",\"key\":\"k\",\"value\":\"v\"}"},
      {"wiki_update_block", "{\"op\":{\"block_id\":" + block + ",\"content\":\"e\"}}"},
      {"wiki_write_block",
       "{\"op\":{\"page\":" + page + R"(,"parent":")" + deep.block +
           R"(","position":{"type":"last"},"kind":"paragraph","content":"w"}})"},
      {"wiki_move_block", "{\"op\":{\"block_id\":" + block + R"(,"position":["first"]}})"},
      {"wiki_assign_anchors", "{\"page\":" + page + "}"},
      {"wiki_reindex", R"({"full":true})"},
      {"wiki_rename_page", "{\"from\":" + page + ",\"to\":\"pages/moved.md\"}"},
      {"wiki_rename_page", "{\"from\":\"pages/moved.md\",\"to\":" + page + "}"},
      {"wiki_delete_block", "{\"op\":{\"block_id\":" + block + "}}"},
      {"wiki_delete_page", "{\"page\":" + page + "}"},
  };
}

// A command's reply through either face: a result, or an error text.
bool answered(int status, const std::string& body) {
  // A result must be readable JSON and an error must be a JSON string; a status other than 200 or
  // 400 fails whatever its body says.
  if (status == 200) return parse_json(body).ok();
  if (status != 400) return false;
  auto text = parse_json(body);
  return text.ok() && text->is_string();
}

class DeepPageCall : public testing::CallWiki {};

TEST_F(DeepPageCall, EveryCommandAnswersThroughCall) {
  for (const DeepPage& deep : deep_pages()) {
    write_outside(deep.page, deep.text);
    for (const auto& [command, arguments] : commands_on(deep)) {
      const Finished r = call(command, arguments);
      // Running out of stack would kill the process with a signal, which gives neither of these
      // exit codes.
      EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1)
          << deep.page << " " << command << " ended by a signal: " << r.err;
      if (r.exit_code == 1) {
        EXPECT_FALSE(r.err.empty()) << deep.page << " " << command;
      }
    }
  }
  // The outline of the list is refused with its reason, not cut short.
  write_outside(deep_pages()[0].page, deep_pages()[0].text);
  // The loop above finished by deleting this page, hence the fresh copy. Its 20,000 levels are far
  // past the limit of 1000 named in the error.
  EXPECT_EQ(fails("wiki_outline", R"({"page":"pages/deep-list.md"})"),
            "other: page nested deeper than 1000 levels");
}

TEST_F(DeepPageCall, EveryCommandAnswersThroughServeAndServeLives) {
  // Both pages are in place before the server starts, so commands over the whole wiki meet the two
  // of them together.
  for (const DeepPage& deep : deep_pages()) write_outside(deep.page, deep.text);
  testing::ServeProcess serve = testing::start_serve(root_.path());
  ASSERT_TRUE(serve.process);
  const httplib::Headers tokened = {{"X-Diduraziv-Token", serve.token}};
  for (const DeepPage& deep : deep_pages()) {
    for (const auto& [command, arguments] : commands_on(deep)) {
      httplib::Client client("127.0.0.1", serve.port);
      // A slow answer still counts as one; with a short deadline it would look like a lost
      // connection below.
      client.set_read_timeout(std::chrono::seconds(120));
      auto r = client.Post(("/ipc/" + command).c_str(), tokened, arguments, "application/json");
      // No response at all means the server may be gone, so the test stops here instead of failing
      // on each later command.
      ASSERT_TRUE(r) << deep.page << " " << command << ": " << httplib::to_string(r.error());
      EXPECT_TRUE(answered(r->status, r->body))
          << deep.page << " " << command << ": " << r->status << " " << r->body.substr(0, 200);
    }
  }
  // An ordinary request after all the deep ones shows that the same process is still answering.
  httplib::Client client("127.0.0.1", serve.port);
  auto root = client.Post("/ipc/wiki_root", tokened, "{}", "application/json");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->status, 200);
  EXPECT_EQ(serve.process->stop(), 0);
}

}  // namespace
}  // namespace wiki
