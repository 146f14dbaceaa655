// A block's id, and the review the index keeps for it, stay with the block
// that holds the id: through copies and pastes of its anchor, the loss of
// its holder, anchoring and re-indexing, with real files and one
// `diduraziv call` process per step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

class BlockIdentityCall : public testing::CallWiki {
 protected:
  JsonValue json(const std::string& command, const JsonValue& arguments) const {
    return JsonValue::parse(ok(command, arguments.dump()));
  }

  void approve(const std::string& id, const std::string& note) const {
    ok("wiki_set_block_meta",
       JsonValue{{"blockId", id}, {"update", {{"verification", "approved"}, {"review_note", note}}}}
           .dump());
  }

  // The block's page, text, verification and note, as one line.
  std::string block(const std::string& id) const {
    const testing::Finished r = call("wiki_get_block", JsonValue{{"id", id}}.dump());
    if (r.exit_code != 0) return r.err.substr(0, r.err.find('\n'));
    const JsonValue b = JsonValue::parse(r.out);
    std::string note;
    for (const JsonValue& p : b["properties"]) {
      if (p[0] == "review_note") note = p[1];
    }
    const std::string verification =
        b["meta"].is_null() ? "none" : b["meta"]["verification"].get<std::string>();
    return b["page_id"].get<std::string>() + "|" + b["content"].get<std::string>() + "|" +
           verification + "|" + note;
  }

  // How many review history rows the block has.
  size_t history(const std::string& id) const {
    return json("wiki_review_history", {{"blockId", id}}).size();
  }
};

// The holder keeps its id against a copy that sorts before it, in the page
// or in another, through a sync, a re-index and a rebuild.
TEST_F(BlockIdentityCall, ACopyOfAnAnchorNeverTakesTheHoldersId) {
  write_outside("pages/p.md", "# P\n\nOriginal text ^b-DUPIN001\n");
  approve("b-DUPIN001", "checked");
  const std::string held = "pages/p.md|Original text|approved|checked";
  ASSERT_EQ(block("b-DUPIN001"), held);

  // Pasted above itself, in the editor's save and outside it.
  ok("wiki_write",
     JsonValue{{"page", "pages/p.md"},
               {"content", "# P\n\nPasted copy ^b-DUPIN001\n\nOriginal text ^b-DUPIN001\n"}}
         .dump());
  EXPECT_EQ(block("b-DUPIN001"), held);
  // Across pages: a copy whose page sorts first, and a new page written.
  std::filesystem::create_directories(file("concepts"));
  std::filesystem::copy_file(file("pages/p.md"), file("concepts/copy.md"));
  EXPECT_EQ(block("b-DUPIN001"), held);
  ok("wiki_write",
     JsonValue{{"page", "aaa/new.md"}, {"content", "Another copy ^b-DUPIN001\n"}}.dump());
  EXPECT_EQ(block("b-DUPIN001"), held);
  for (bool full : {false, true}) {
    ok("wiki_reindex", JsonValue{{"full", full}}.dump());
    EXPECT_EQ(block("b-DUPIN001"), held) << full;
    EXPECT_EQ(history("b-DUPIN001"), 1u);
  }
  write_outside("concepts/l.md", "see ((b-DUPIN001))\n");
  EXPECT_EQ(ok("wiki_dead_refs"), "[]");

  // The repair gives the copies new ids and leaves the holder's line.
  const JsonValue fixed = json("wiki_fix_duplicate_anchor", {{"anchor", "b-DUPIN001"}});
  EXPECT_EQ(fixed["changed"], 4u);
  const std::string p = read_file("pages/p.md");
  EXPECT_NE(p.find("Original text ^b-DUPIN001\n"), std::string::npos) << p;
  EXPECT_EQ(p.find("Pasted copy ^b-DUPIN001"), std::string::npos) << p;
  EXPECT_EQ(read_file("concepts/copy.md").find("^b-DUPIN001"), std::string::npos);
  EXPECT_EQ(read_file("aaa/new.md").find("^b-DUPIN001"), std::string::npos);
  EXPECT_EQ(block("b-DUPIN001"), held);
}

// When the block that holds an id goes, a block whose file still carries
// the id takes it over, with its review, history and note.
TEST_F(BlockIdentityCall, WhenTheHolderGoesACarrierOfTheIdTakesItWithItsReview) {
  struct Case {
    const char* name;
    const char* holder_page;
    const char* copy_page;
    bool remove_page;  // else the holder's block is deleted from its page
  } cases[] = {
      {"page of the holder removed", "pages/p.md", "concepts/copy.md", true},
      {"holder's block deleted", "pages/p.md", "zzz/copy.md", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root_.path());
    std::filesystem::create_directories(root_.path());
    write_outside(c.holder_page, "# P\n\nOriginal text ^b-DUPDUP01\n");
    approve("b-DUPDUP01", "keep me");
    write_outside(c.copy_page, "Copied text ^b-DUPDUP01\n");
    write_outside("pages/link.md", "see ((b-DUPDUP01))\n");
    ASSERT_EQ(block("b-DUPDUP01"), std::string(c.holder_page) + "|Original text|approved|keep me");

    if (c.remove_page) {
      std::filesystem::remove(file(c.holder_page));
    } else {
      write_outside(c.holder_page, "# P\n\nThe holder's block was deleted.\n");
    }
    EXPECT_EQ(block("b-DUPDUP01"), std::string(c.copy_page) + "|Copied text|approved|keep me");
    EXPECT_EQ(history("b-DUPDUP01"), 1u);
    EXPECT_EQ(ok("wiki_dead_refs"), "[]");
    ok("wiki_reindex", R"({"full":true})");
    EXPECT_EQ(block("b-DUPDUP01"), std::string(c.copy_page) + "|Copied text|approved|keep me");
    EXPECT_EQ(history("b-DUPDUP01"), 1u);
  }
}

// A decision made on a page without anchors stays on its block through a
// save of the page, its anchoring and any re-index.
TEST_F(BlockIdentityCall, ADecisionOnAnUnanchoredPageSurvivesSaveAnchoringAndReindex) {
  write_outside("pages/u.md", "# U\n\nfirst claim\n\nsecond claim\n");
  const JsonValue outline = json("wiki_outline", {{"page", "pages/u.md"}});
  const std::string id = outline["children"][0]["children"][1]["block"]["id"];
  approve(id, "fine");
  const std::string held = "pages/u.md|second claim|approved|fine";
  ASSERT_EQ(block(id), held);

  ok("wiki_write",
     JsonValue{{"page", "pages/u.md"}, {"content", "# U\n\nfirst claim, edited\n\nsecond claim\n"}}
         .dump());
  EXPECT_EQ(block(id), held);
  const JsonValue added = json("wiki_assign_anchors", {{"page", "pages/u.md"}});
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[2], id);
  EXPECT_NE(read_file("pages/u.md").find("second claim ^" + id + "\n"), std::string::npos);
  EXPECT_EQ(block(id), held);
  ok("wiki_reindex", R"({"full":true})");
  EXPECT_EQ(block(id), held);
}

// A drawn id once anchored, by "Fix anchors" or by hand, is the anchor's:
// when its line moves to another page and new words take its place, the
// id and its review go with the line, whichever page sorts first and
// whether a sync or the save of the page it left sees the move first.
TEST_F(BlockIdentityCall, AnAnchoredDrawnIdMovesWithItsLine) {
  struct Case {
    const char* to;
    bool by_hand;  // else anchored by assign_anchors
    bool saved;    // the page left saved by the application, else a sync
  } cases[] = {
      {"pages/b.md", false, false}, {"pages/0.md", false, false}, {"pages/b.md", false, true},
      {"pages/0.md", false, true},  {"pages/b.md", true, false},  {"pages/0.md", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.to) + (c.by_hand ? " by hand" : "") + (c.saved ? " saved" : ""));
    std::filesystem::remove_all(root_.path());
    std::filesystem::create_directories(root_.path());
    std::string id = "b-1aaaaaaa";
    if (c.by_hand) {
      write_outside("pages/a.md", "# A\n\nOne ^" + id + "\n\nTwo\n");
    } else {
      write_outside("pages/a.md", "# A\n\nOne\n\nTwo\n");
      id = json("wiki_outline",
                {{"page", "pages/a.md"}})["children"][0]["children"][0]["block"]["id"];
      json("wiki_assign_anchors", {{"page", "pages/a.md"}});
    }
    approve(id, "moved along");
    ASSERT_EQ(block(id), "pages/a.md|One|approved|moved along");

    write_outside(c.to, "One ^" + id + "\n");
    const std::string left = "# A\n\nNew words\n\n" +
                             read_file("pages/a.md").substr(read_file("pages/a.md").find("Two"));
    if (c.saved) {
      ok("wiki_write", JsonValue{{"page", "pages/a.md"}, {"content", left}}.dump());
    } else {
      write_outside("pages/a.md", left);
    }
    const std::string moved = std::string(c.to) + "|One|approved|moved along";
    EXPECT_EQ(block(id), moved);
    EXPECT_EQ(history(id), 1u);
    ok("wiki_reindex", R"({"full":true})");
    EXPECT_EQ(block(id), moved);
  }
}

// An imported Markdown page is kept byte for byte, without anchors; its
// provenance and decisions survive a rebuild and a maintenance run that
// re-indexes the whole wiki.
TEST_F(BlockIdentityCall, AnImportedPagesProvenanceAndDecisionsSurviveAFullReindex) {
  testing::ScratchDir sources;
  const std::filesystem::path source = sources.path() / "notes.md";
  std::ofstream(source, std::ios::binary) << "# Notes\n\nan imported claim\n";
  const JsonValue imported = json("wiki_import", {{"sourcePath", source.string()}});
  const std::string page = imported["page_id"];
  const JsonValue outline = json("wiki_outline", {{"page", page}});
  const std::string id = outline["children"][0]["children"][0]["block"]["id"];
  approve(id, "verified against the source");
  const std::string held = page + "|an imported claim|approved|verified against the source";
  ASSERT_EQ(block(id), held);
  const JsonValue meta = json("wiki_get_block", {{"id", id}})["meta"];
  EXPECT_EQ(meta["source"], "direct_extract");

  ok("wiki_reindex", R"({"full":true})");
  EXPECT_EQ(block(id), held);
  EXPECT_EQ(json("wiki_get_block", {{"id", id}})["meta"], meta);
  json("wiki_maintenance_start", {{"instructions", ""}, {"fullReindex", true}});
  EXPECT_EQ(block(id), held);
  EXPECT_EQ(json("wiki_get_block", {{"id", id}})["meta"], meta);
  EXPECT_EQ(history(id), 1u);
}

}  // namespace
}  // namespace wiki
