// wiki_import end to end through `diduraziv call`: each kind of document,
// with Pandoc on PATH and with it hidden; repeated imports of files and
// folders; provenance on the extracted page's blocks; hostile sources that
// must leave nothing behind; wrong arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/call_wiki.h"
#include "support/document_fixtures.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/store/engine.h"

namespace wiki::testing {
namespace {

namespace fs = std::filesystem;

class ImportCallTest : public CallWiki {
 protected:
  // The import's answer, as a generic JSON value.
  // Extraction logs its warnings on standard error, so only the exit code
  // and standard output are checked.
  JsonValue import(const fs::path& source) const {
    Finished r = call("wiki_import", JsonValue{{"sourcePath", source.string()}}.dump());
    EXPECT_EQ(r.exit_code, 0) << source << ": " << r.err;
    return r.exit_code == 0 ? JsonValue::parse(r.out) : JsonValue();
  }
  // A refused call's message: the last line of standard error.
  std::string refused(const std::string& arguments) const {
    Finished r = call("wiki_import", arguments);
    EXPECT_EQ(r.exit_code, 1) << arguments << ": " << r.out;
    EXPECT_EQ(r.out, "");
    std::string err = r.err;
    if (!err.empty() && err.back() == '\n') err.pop_back();
    return err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
  }
  fs::path outside(const std::string& name) const { return sources_.path() / name; }
  size_t raw_entries() const {
    if (!fs::exists(file("raw"))) return 0;
    size_t n = 0;
    for (auto it = fs::directory_iterator(file("raw")); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  void hide_pandoc() { path_.set("/nonexistent-bin"); }
  void expect_documents_import(bool pandoc) const;
  // Every row of `sql` on the wiki's index, each column as text.
  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    auto conn = open_index_connection(file(".index/wiki.db"));
    EXPECT_TRUE(conn.ok());
    if (!conn.ok()) return out;
    auto stmt = conn->prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    if (!stmt.ok()) return out;
    for (auto more = stmt->step(); more.ok() && *more; more = stmt->step()) {
      std::vector<std::string> cells;
      for (int i = 0; i < stmt->row().column_count(); ++i) {
        auto text = stmt->row().optional_text(i);
        cells.push_back(text.ok() && *text ? **text : "NULL");
      }
      out.push_back(std::move(cells));
    }
    return out;
  }

  ScratchDir sources_;
  ScopedEnv path_{"PATH", std::getenv("PATH")};
  ScopedEnv doc2md_{"DOC2MD_COMMAND", nullptr};
};

void write_fixtures(const ScratchDir& dir) {
  write_two_page_pdf(dir.path() / "report.pdf");
  write_docx(dir.path() / "notes.docx");
  write_text(dir.path() / "mail.eml", sample_multipart_mail());
  write_text(dir.path() / "page.html", sample_html_page());
}

void ImportCallTest::expect_documents_import(bool pandoc) const {
  const struct {
    const char* name;
    const char* method;
    const char* text;
  } cases[] = {
      {"report.pdf", "Native", "Second page text"},
      {"notes.docx", pandoc ? "Pandoc" : "Native", "Hello world"},
      {"mail.eml", "Native", "Plain body line."},
      {"page.html", pandoc ? "Pandoc" : "PlainCopy", "First paragraph"},
  };
  for (const auto& c : cases) {
    const JsonValue result = import(outside(c.name));
    const std::string out = result.dump();
    ASSERT_TRUE(result["extracted_path"].is_string()) << c.name << ": " << out;
    const std::string page = result["extracted_path"].get<std::string>();
    EXPECT_TRUE(
        std::regex_match(page, std::regex("raw/\\d{8}_\\d{6}_" + std::string(c.name) + "\\.md")))
        << page;
    EXPECT_EQ(result["page_id"], result["extracted_path"]);
    EXPECT_EQ(result["duplicate"], false);
    EXPECT_GT(result["blocks"].get<int64_t>(), 0);
    EXPECT_EQ(result["title_guess"], std::string("Extracted from ") + c.name);
    const std::string text = read_file(page);
    EXPECT_NE(text.find(std::string("\nmethod:: ") + c.method + "\n"), std::string::npos)
        << c.name << ":\n"
        << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ":\n" << text;
  }
}

TEST_F(ImportCallTest, DocumentsWithPandocOnPath) {
  write_fixtures(sources_);
  expect_documents_import(/*pandoc=*/fs::exists("/usr/bin/pandoc"));
}

TEST_F(ImportCallTest, DocumentsWithPandocHidden) {
  write_fixtures(sources_);
  hide_pandoc();
  expect_documents_import(/*pandoc=*/false);
}

TEST_F(ImportCallTest, SameContentTwiceIsOneCopy) {
  write_two_page_pdf(outside("a.pdf"));
  const JsonValue first = import(outside("a.pdf"));
  write_two_page_pdf(outside("renamed.pdf"));
  const JsonValue second = import(outside("renamed.pdf"));
  EXPECT_EQ(second["duplicate"], true);
  EXPECT_EQ(second["raw_path"], first["raw_path"]);
  EXPECT_EQ(second["extracted_path"], first["extracted_path"]);
  EXPECT_EQ(second["blocks"], first["blocks"]);
  EXPECT_EQ(raw_entries(), 2u);  // the copy and its page

  fs::remove(file(first["extracted_path"].get<std::string>()));
  const JsonValue third = import(outside("a.pdf"));
  EXPECT_EQ(third["extracted_path"], nullptr);
  // The copy is no page: the answer names none.
  EXPECT_EQ(third["page_id"], nullptr);
  EXPECT_EQ(third["blocks"], 0);
  EXPECT_EQ(third["title_guess"], "");
}

TEST_F(ImportCallTest, FolderOfManyFilesTwice) {
  for (int i = 0; i < 200; ++i)
    write_text(outside("folder/sub" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt"),
               "file " + std::to_string(i));
  fs::create_symlink("/etc", outside("folder/link"));
  const JsonValue first = import(outside("folder"));
  EXPECT_EQ(first["duplicate"], false);
  EXPECT_EQ(first["page_id"], nullptr);
  const fs::path copy = file(first["raw_path"].get<std::string>());
  EXPECT_TRUE(fs::exists(copy / "sub3" / "f198.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "link")));
  const JsonValue second = import(outside("folder"));
  EXPECT_EQ(second["duplicate"], true);
  EXPECT_EQ(second["raw_path"], first["raw_path"]);
  EXPECT_EQ(raw_entries(), 1u);

  // Changed content is a new import.
  write_text(outside("folder/sub0/f0.txt"), "changed");
  EXPECT_EQ(import(outside("folder"))["duplicate"], false);
}

TEST_F(ImportCallTest, ProvenanceOnTheExtractedPagesBlocks) {
  write_text(outside("mail.eml"), sample_multipart_mail());
  const JsonValue result = import(outside("mail.eml"));
  const std::string page = result["page_id"].get<std::string>();
  const auto meta = rows(
      "SELECT m.source, m.source_doc, m.source_locator, CAST(m.confidence AS TEXT), "
      "CAST(b.src_line AS TEXT) FROM blocks b JOIN block_meta m ON m.block_id = b.id "
      "WHERE b.page_id = '" +
      page + "'");
  ASSERT_EQ(meta.size(), static_cast<size_t>(result["blocks"].get<int64_t>()));
  for (const auto& row : meta) {
    EXPECT_EQ(row[0], "direct_extract");
    EXPECT_EQ(row[1], page);
    EXPECT_EQ(row[2], "mail.eml line " + row[4]);
    EXPECT_EQ(row[3], "1.0");
  }
  const auto records = rows("SELECT raw_path, source_path FROM raw_imports");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][1], outside("mail.eml").string());

  // The page is written anchored, so its block ids, and the provenance
  // kept by them, outlive a rebuild of the index.
  const std::string by_id =
      "SELECT b.id, m.source_locator FROM blocks b JOIN block_meta m ON m.block_id = b.id "
      "WHERE b.page_id = '" +
      page + "' ORDER BY b.id";
  const auto before = rows(by_id);
  EXPECT_EQ(rows("SELECT CAST(has_unanchored_blocks AS TEXT) FROM pages WHERE id = '" + page + "'"),
            std::vector<std::vector<std::string>>{{"0"}});
  ASSERT_EQ(call("wiki_reindex", R"({"full":true})").exit_code, 0);
  EXPECT_EQ(rows(by_id), before);
  ASSERT_EQ(before.size(), meta.size());
}

TEST_F(ImportCallTest, HostileSourcesLeaveNothingBehind) {
  hide_pandoc();
  write_zip_bomb_docx(outside("bomb.docx"));
  write_zip(outside("truncated.docx"), {{"word/document.xml", "<w:document><w:p><w:t>Hal"}});
  write_text(outside("junk.pdf"), "%PDF-1.7\n\x01\x02garbage\xff\xfe");
  write_text(outside("deep.eml"), nested_mail(10000));
  for (const char* name : {"bomb.docx", "truncated.docx", "junk.pdf", "deep.eml"}) {
    const std::string error = refused(JsonValue{{"sourcePath", outside(name).string()}}.dump());
    EXPECT_EQ(error, "All extraction methods failed for: " + outside(name).string());
    EXPECT_EQ(raw_entries(), 0u) << name;
  }
  EXPECT_TRUE(rows("SELECT raw_path FROM raw_imports").empty());
  EXPECT_TRUE(rows("SELECT id FROM pages").empty());
}

// An import killed before its copy is recorded leaves nothing in the raw
// area; the next start sweeps its work folder away.
TEST_F(ImportCallTest, AKilledImportLeavesNothingBehind) {
  write_two_page_pdf(outside("a.pdf"));
  // A converter that kills the import that runs it.
  const fs::path killer = outside("doc2md");
  write_text(killer, "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\nkill -9 $PPID\n");
  fs::permissions(killer, fs::perms::owner_all, fs::perm_options::add);
  auto work_folders = [&] {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(file(".index"))) {
      n += entry.path().filename().string().rfind("import-", 0) == 0;
    }
    return n;
  };
  doc2md_.set(killer.c_str());
  const Finished killed =
      call("wiki_import", JsonValue{{"sourcePath", outside("a.pdf").string()}}.dump());
  ASSERT_EQ(killed.exit_code, -1) << killed.err;
  EXPECT_EQ(raw_entries(), 0u);
  EXPECT_TRUE(rows("SELECT raw_path FROM raw_imports").empty());
  EXPECT_EQ(work_folders(), 1u);

  doc2md_.set(nullptr);
  ASSERT_EQ(call("wiki_stats").exit_code, 0);
  EXPECT_EQ(work_folders(), 0u);
  EXPECT_EQ(import(outside("a.pdf"))["duplicate"], false);
  EXPECT_EQ(raw_entries(), 2u);  // the copy and its page
  EXPECT_EQ(work_folders(), 0u);
}

// A stored name holds nothing that would break a link to its page, or the
// page itself: each import answers with a page the index holds, and a link
// to that page by its id is live.
TEST_F(ImportCallTest, StoredNamesKeepPagesAndLinksWhole) {
  hide_pandoc();
  const std::pair<std::string, std::string> cases[] = {
      // source name, stored name after the stamp
      {"x]] [[y.md", "x__ __y.md"},
      {"a\\b.txt", "a_b.txt"},
      {"p|q#r^s.md", "p_q_r_s.md"},
      {"tab\there\nand\r\x01\x7f.md", "tab here and___.md"},
      {"c1\xc2\x85.md", "c1_.md"},
      {"\x01\x02.md", "__.md"},
      {std::string(250, 'n') + ".md", std::string(197, 'n') + ".md"},
  };
  std::string links;
  for (const auto& [name, stored] : cases) {
    write_text(outside(name), "# Title\n\nText of " + std::to_string(links.size()) + "\n");
    const JsonValue result = import(outside(name));
    ASSERT_TRUE(result["page_id"].is_string()) << result.dump();
    const std::string page = result["page_id"].get<std::string>();
    const std::string raw = result["raw_path"].get<std::string>();
    EXPECT_TRUE(std::regex_match(raw, std::regex("raw/\\d{8}_\\d{6}_.*"))) << raw;
    EXPECT_EQ(raw.substr(20), stored);
    EXPECT_GT(result["blocks"].get<int64_t>(), 0) << page;
    ok("wiki_get_page", JsonValue{{"page", page}}.dump());
    links += "[[" + page.substr(0, page.size() - 3) + "]]\n\n";
  }
  write_text(file("pages/links.md"), links);
  EXPECT_EQ(ok("wiki_dead_refs"), "[]");

  // Names no file can have, or that name no file: refused, nothing written.
  fs::create_directories(outside("d"));
  const std::pair<std::string, std::string> refusals[] = {
      {(outside("d") / "..").string(), "invalid file name"},
      {outside("d").string() + "/", "invalid file name"},
      {outside(std::string(300, 'n') + ".md").string(),
       "source not found: " + outside(std::string(300, 'n') + ".md").string()},
  };
  const size_t entries = raw_entries();
  for (const auto& [path, message] : refusals) {
    EXPECT_EQ(refused(JsonValue{{"sourcePath", path}}.dump()), message);
    EXPECT_EQ(raw_entries(), entries) << path;
  }
}

// A raw folder that is a link out of the root would take the copy and its
// page where the index never finds them.
TEST_F(ImportCallTest, ARawFolderLinkedOutOfTheRootIsRefused) {
  fs::create_directories(outside("elsewhere"));
  fs::create_directory_symlink(outside("elsewhere"), file("raw"));
  write_text(outside("a.md"), "# A\n");
  EXPECT_EQ(refused(JsonValue{{"sourcePath", outside("a.md").string()}}.dump()),
            "path outside wiki root: " + file("raw").string());
  EXPECT_TRUE(fs::is_empty(outside("elsewhere")));
  EXPECT_TRUE(rows("SELECT raw_path FROM raw_imports").empty());
}

TEST_F(ImportCallTest, RefusalsAndWrongArguments) {
  EXPECT_EQ(refused(R"({"sourcePath":5})"),
            "invalid args `sourcePath` for command `wiki_import`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(refused("{}"),
            "invalid args `sourcePath` for command `wiki_import`: command wiki_import missing "
            "required key "
            "sourcePath");
  const std::string missing = outside("nope.pdf").string();
  EXPECT_EQ(refused(JsonValue{{"sourcePath", missing}}.dump()), "source not found: " + missing);
  EXPECT_EQ(raw_entries(), 0u);
  EXPECT_EQ(refused(JsonValue{{"sourcePath", root_.path().string()}}.dump()),
            "source contains the wiki root: " + root_.path().string());
  EXPECT_EQ(
      fails("wiki_import", JsonValue{{"sourcePath", (root_.path() / ".index").string()}}.dump()),
      "source is inside the index folder: " + (root_.path() / ".index").string());
  // The upload folder is the one exception, and only below itself.
  const fs::path upload = file(".index/uploads/a1B2c3/field notes.md");
  const fs::path lookalike = file(".index/uploads-not/notes.md");
  write_text(upload, "# Field notes\n\nuploaded\n");
  write_text(lookalike, "# Notes\n");
  EXPECT_EQ(fails("wiki_import", JsonValue{{"sourcePath", lookalike.string()}}.dump()),
            "source is inside the index folder: " + lookalike.string());
  const JsonValue uploaded = import(upload);
  ASSERT_TRUE(uploaded["page_id"].is_string()) << uploaded.dump();
  EXPECT_NE(uploaded["page_id"].get<std::string>().find("field"), std::string::npos)
      << uploaded.dump();

  write_text(outside("archive.zip"), "PK");
  const JsonValue zip = import(outside("archive.zip"));
  EXPECT_EQ(zip["extracted_path"], nullptr);
  EXPECT_EQ(zip["page_id"], nullptr);
  EXPECT_TRUE(fs::exists(file(zip["raw_path"].get<std::string>())));
}

}  // namespace
}  // namespace wiki::testing
