// The media and attachment commands driven through `diduraziv call`, one
// process per call: what each stores, answers and refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::run_to_end;

// A 1x1 PNG and its Base64, the form a data URL carries.
const std::vector<int> kPng = {137, 80,  78,  71,  13,  10, 26, 10, 0,  0,   0,   13,  73,  72,
                               68,  82,  0,   0,   0,   1,  0,  0,  0,  1,   8,   6,   0,   0,
                               0,   31,  21,  196, 137, 0,  0,  0,  13, 73,  68,  65,  84,  120,
                               218, 99,  100, 96,  248, 95, 15, 0,  2,  135, 1,   128, 235, 71,
                               186, 146, 0,   0,   0,   0,  73, 69, 78, 68,  174, 66,  96,  130};
// Must stay the exact encoding of kPng: change one and the other has to follow, or the data URL
// check below fails. The 70 bytes make 23 groups of three with one byte left over, hence the
// closing "==".
constexpr char kPngBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJg"
    "gg==";

class MediaCommandsCall : public testing::CallWiki {
 protected:
  // Hashes with an outside tool, so the expected value doesn't come from the program under test.
  // Takes a full path, not a page id, because one test also hashes a source file kept outside the
  // wiki. EXPECT is used since ASSERT can't return from a function that yields a value.
  std::string b3sum(const fs::path& file) const {
    Finished r = run_to_end({"/usr/bin/b3sum", "--no-names", file.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }

  // The bytes travel as a JSON array of numbers, the only form the command takes; a Base64 string
  // is refused, as ArgumentErrors shows. Kept apart from attach_bytes so that a test expecting a
  // refusal can pass the same arguments to fails().
  static JsonValue bytes_args(const std::string& page, const std::string& name,
                              const std::vector<int>& bytes) {
    return JsonValue{{"page", page}, {"fileName", name}, {"bytes", bytes}};
  }

  // Goes through ok(), so it suits only calls that should succeed.
  JsonValue attach_bytes(const std::string& page, const std::string& name,
                         const std::vector<int>& bytes) const {
    return JsonValue::parse(ok("wiki_attach_media_bytes", bytes_args(page, name, bytes).dump()));
  }
};

TEST_F(MediaCommandsCall, AttachBytesNamesEachNewFileAndShowsItAsDataUrl) {
  // The C++ escapes stand for C:\pics\dot.png. Only the last part is kept as the name, so a
  // backslash must count as a separator here too.
  const JsonValue first = attach_bytes("pages/Trip.md", "C:\\pics\\dot.png", kPng);
  const std::string hash = b3sum(file("pages/Trip.assets/dot.png"));
  // Comparing the whole dump also catches an extra or missing key. media_path starts at the wiki
  // root, relative_path at the page's own folder, which is the form a link in the page uses.
  EXPECT_EQ(first.dump(), JsonValue({{"media_path", "pages/Trip.assets/dot.png"},
                                     {"relative_path", "Trip.assets/dot.png"},
                                     {"content_hash", hash}})
                              .dump());
  // The same bytes again: a second file, never the first replaced.
  const std::string tag = hash.substr(0, 8);
  // A taken name gets the first eight digits of the content hash before its extension.
  EXPECT_EQ(attach_bytes("pages/Trip.md", "dot.png", kPng)["relative_path"],
            "Trip.assets/dot-" + tag + ".png");
  // The folders a/b are dropped, which leaves dot.png again. Both that name and the tagged one are
  // now taken, so a counter follows the tag, starting at 2.
  EXPECT_EQ(attach_bytes("pages/Trip.md", "a/b/dot.png", kPng)["relative_path"],
            "Trip.assets/dot-" + tag + "-2.png");
  EXPECT_EQ(b3sum(file("pages/Trip.assets/dot-" + tag + "-2.png")), hash);

  // The path is given as the page would link it, and the answer returns it resolved from the wiki
  // root.
  EXPECT_EQ(
      ok("wiki_media_data_url", R"({"page":"pages/Trip.md","path":"Trip.assets/dot.png"})"),
      std::string(R"({"path":"pages/Trip.assets/dot.png","data_url":"data:image/png;base64,)") +
          kPngBase64 + R"("})");

  // A page at the root and one in a folder of its own.
  const JsonValue top = attach_bytes("Top.md", "x.gif", {1, 2, 3});
  // With no folder above the page, both paths come out the same.
  EXPECT_EQ(top["media_path"], "Top.assets/x.gif");
  EXPECT_EQ(top["relative_path"], "Top.assets/x.gif");
  // The braces make a list holding one zero byte, not an empty list, which would be refused.
  // Neither this nor the three bytes above form a real image: attaching doesn't check the content.
  const JsonValue daily = attach_bytes("daily/2024-05-01.md", "photo.png", {0});
  EXPECT_EQ(daily["media_path"], "daily/2024-05-01.assets/photo.png");
  EXPECT_EQ(daily["relative_path"], "2024-05-01.assets/photo.png");
  // The spaces around the path are trimmed, and the type follows the extension. Bytes 1, 2, 3
  // split into the six-bit values 0, 16, 8, 3, which are the letters AQID.
  EXPECT_EQ(ok("wiki_media_data_url", R"({"page":"Top.md","path":" Top.assets/x.gif "})"),
            R"({"path":"Top.assets/x.gif","data_url":"data:image/gif;base64,AQID"})");
}

TEST_F(MediaCommandsCall, AttachFromAFileOnTheMachine) {
  testing::ScratchDir picked;
  const fs::path source = picked.path() / "holiday.jpg";
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the command's process starts.
  std::ofstream(source, std::ios::binary) << "jpeg bytes";
  const JsonValue stored = JsonValue::parse(
      ok("wiki_attach_media", JsonValue{{"page", "pages/Trip.md"}, {"sourcePath", source}}.dump()));
  EXPECT_EQ(stored["media_path"], "pages/Trip.assets/holiday.jpg");
  EXPECT_EQ(read_file("pages/Trip.assets/holiday.jpg"), "jpeg bytes");
  EXPECT_EQ(stored["content_hash"], b3sum(source));

  const std::string missing = (picked.path() / "missing.png").string();
  // A missing file and a folder are refused alike. The page is invalid as well, so the message
  // that comes back tells which check ran first.
  for (const std::string& bad : {missing, picked.path().string()}) {
    EXPECT_EQ(
        fails("wiki_attach_media", JsonValue{{"page", "../Trip.md"}, {"sourcePath", bad}}.dump()),
        "media source not found: " + bad)
        << "the source is tested before the page";
  }
  // With a good source, the same page now fails on its own path.
  EXPECT_EQ(
      fails("wiki_attach_media", JsonValue{{"page", "../Trip.md"}, {"sourcePath", source}}.dump()),
      "other: invalid page path: ../Trip.md");
}

TEST_F(MediaCommandsCall, ArgumentErrors) {
  // The error is a std::string because some rows are joined from a shared prefix at run time.
  struct Case {
    const char* command;
    std::string arguments;
    std::string error;
  };
  const std::string bytes_cmd = "invalid args `bytes` for command `wiki_attach_media_bytes`: ";
  // 256 and -1 lie just outside the range of a byte. The row with an empty list also has a bad
  // page, yet reports the content, so emptiness is tested before the page path.
  const Case cases[] = {
      {"wiki_attach_media_bytes", R"({"page":"p.md","fileName":"a.png","bytes":"AQID"})",
       bytes_cmd + "invalid type: string \"AQID\", expected a sequence"},
      {"wiki_attach_media_bytes", R"({"page":"p.md","fileName":"a.png","bytes":[1,256]})",
       bytes_cmd + "invalid value: integer `256`, expected u8"},
      {"wiki_attach_media_bytes", R"({"page":"p.md","fileName":"a.png","bytes":[-1]})",
       bytes_cmd + "invalid value: integer `-1`, expected u8"},
      {"wiki_attach_media_bytes", R"({"page":"p.md","fileName":"a.png","bytes":{"0":1}})",
       bytes_cmd + "invalid type: map, expected a sequence"},
      {"wiki_attach_media_bytes", R"({"page":"p.md","fileName":"a.png"})",
       bytes_cmd + "command wiki_attach_media_bytes missing required key bytes"},
      {"wiki_attach_media_bytes", R"({"page":"../p.md","fileName":"a.png","bytes":[]})",
       "media content is empty"},
      {"wiki_attach_media_bytes", R"({"page":"p.md","fileName":"..","bytes":[1]})",
       "invalid media file name"},
      {"wiki_attach_media", R"({"page":"p.md","sourcePath":5})",
       "invalid args `sourcePath` for command `wiki_attach_media`: invalid type: integer `5`, "
       "expected a string"},
      {"wiki_media_data_url", R"({"page":"p.md"})",
       "invalid args `path` for command `wiki_media_data_url`: command wiki_media_data_url "
       "missing required key path"},
      {"wiki_list_attachments", R"({"page":null})",
       "invalid args `page` for command `wiki_list_attachments`: invalid type: null, expected a "
       "string"},
      {"wiki_delete_attachment", R"({"page":"p.md","relativePath":true})",
       "invalid args `relativePath` for command `wiki_delete_attachment`: invalid type: boolean "
       "`true`, expected a string"},
      {"wiki_rename_attachment", R"({"page":"p.md","relativePath":"p.assets/a.png"})",
       "invalid args `newName` for command `wiki_rename_attachment`: command "
       "wiki_rename_attachment missing required key newName"},
  };
  for (const Case& c : cases) EXPECT_EQ(fails(c.command, c.arguments), c.error) << c.arguments;
  EXPECT_FALSE(fs::exists(file("p.assets"))) << "a refused name creates no folder";
}

TEST_F(MediaCommandsCall, DataUrlRefusals) {
  write_outside("pages/Trip.assets/scan.tif", "tif");
  write_outside("pages/Trip.assets/empty.png", "");
  // scan.tif exists, so its refusal is about the type alone. The "../" case shows the path joined
  // to the page's folder before it is judged. The 304-character name exceeds the usual limit of
  // 255 bytes, so the system's own error comes through. The last case is a folder, reported as not
  // found rather than as an unsupported type.
  const std::pair<std::string, std::string> cases[] = {
      {"Trip.assets/scan.tif", "unsupported image type: Trip.assets/scan.tif"},
      {"https://example.com/a.png", "media path must be wiki-local: https://example.com/a.png"},
      {"../../etc/passwd.png", "invalid media path: pages/../../etc/passwd.png"},
      {"Trip.assets/none.png", "No such file or directory (os error 2)"},
      {"Trip.assets/" + std::string(300, 'n') + ".png", "File name too long"},
      {"Trip.assets", "media not found: Trip.assets"},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(
        fails("wiki_media_data_url", JsonValue{{"page", "pages/Trip.md"}, {"path", path}}.dump()),
        error);
  }
  // An empty file already on disk still yields a data URL, with nothing after the comma, although
  // attaching empty content is refused.
  EXPECT_EQ(ok("wiki_media_data_url", R"({"page":"pages/Trip.md","path":"Trip.assets/empty.png"})"),
            R"({"path":"pages/Trip.assets/empty.png","data_url":"data:image/png;base64,"})");
}

TEST_F(MediaCommandsCall, AssetsFolderLinkedOutOfTheRootIsRefused) {
  testing::ScratchDir outside;
  // The file really exists behind the link, so the refusals below can't be put down to a missing
  // file.
  std::ofstream(outside.path() / "secret.png") << "s";
  fs::create_directories(file("pages"));
  fs::create_symlink(outside.path(), file("pages/Trip.assets"));
  const std::string refused = "path outside wiki root: pages/Trip.assets";
  EXPECT_EQ(fails("wiki_attach_media_bytes", bytes_args("pages/Trip.md", "a.png", {1}).dump()),
            refused);
  EXPECT_EQ(fails("wiki_list_attachments", R"({"page":"pages/Trip.md"})"), refused);
  EXPECT_EQ(fails("wiki_delete_attachment",
                  R"({"page":"pages/Trip.md","relativePath":"Trip.assets/secret.png"})"),
            refused);
  EXPECT_EQ(fails("wiki_rename_attachment",
                  R"({"page":"pages/Trip.md","relativePath":"Trip.assets/secret.png",)"
                  R"("newName":"b.png"})"),
            refused);
  // This command words its refusal differently and quotes the path as it was given, not the assets
  // folder.
  EXPECT_EQ(
      fails("wiki_media_data_url", R"({"page":"pages/Trip.md","path":"Trip.assets/secret.png"})"),
      "media path escapes wiki root: Trip.assets/secret.png");
  // Still a single entry: a.png was not written through the link and secret.png was not deleted.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

TEST_F(MediaCommandsCall, ListDeleteAndRenameAttachments) {
  // The page links a.png before the file is there; that link is what makes it "referenced" in the
  // list below.
  ok("wiki_write", R"({"page":"pages/Trip.md","content":"![](Trip.assets/a.png)\n"})");
  write_outside("pages/Trip.assets/a.png", "aaa");
  write_outside("pages/Trip.assets/b.png", "b");
  EXPECT_EQ(
      ok("wiki_list_attachments", R"({"page":"pages/Trip.md"})"),
      R"([{"name":"a.png","relative_path":"Trip.assets/a.png","size_bytes":3,"referenced":true},)"
      R"({"name":"b.png","relative_path":"Trip.assets/b.png","size_bytes":1,"referenced":false}])");
  // A page that doesn't exist gives an empty list, not an error.
  EXPECT_EQ(ok("wiki_list_attachments", R"({"page":"pages/None.md"})"), "[]");

  EXPECT_EQ(fails("wiki_delete_attachment",
                  R"({"page":"pages/Trip.md","relativePath":"Trip.assets/a.png"})"),
            "other: attachment is still referenced: Trip.assets/a.png");
  // Only files in the page's own assets folder may be deleted through it, and this is checked
  // although Other.assets was never created.
  EXPECT_EQ(fails("wiki_delete_attachment",
                  R"({"page":"pages/Trip.md","relativePath":"Other.assets/b.png"})"),
            "other: attachment is not local to page: Other.assets/b.png");
  EXPECT_EQ(ok("wiki_delete_attachment",
               R"({"page":"pages/Trip.md","relativePath":"Trip.assets/b.png"})"),
            "null");
  EXPECT_FALSE(fs::exists(file("pages/Trip.assets/b.png")));

  // The page's reference follows the file, and the index the page.
  EXPECT_EQ(
      ok("wiki_rename_attachment",
         R"({"page":"pages/Trip.md","relativePath":"Trip.assets/a.png","newName":"sub/c.png"})"),
      R"({"name":"c.png","relative_path":"Trip.assets/c.png","size_bytes":3,"referenced":true})");
  // Of the new name sub/c.png only c.png was used, in the link as well as on disk.
  EXPECT_EQ(read_file("pages/Trip.md"), "![](Trip.assets/c.png)\n");
  EXPECT_EQ(JsonValue::parse(ok("wiki_get_page", R"({"page":"pages/Trip.md"})"))["content_hash"],
            b3sum(file("pages/Trip.md")));

  write_outside("pages/Trip.assets/d.png", "d");
  // These rows rely on the rename above having left c.png in place. In the second, JSON turns the
  // doubled backslash into one, which is read as a separator, so the call gets as far as the name
  // clash. Renaming d.png to itself counts as a clash too, and "a/.." fails because its last part
  // is no file name.
  const std::pair<std::string, std::string> refusals[] = {
      {R"("relativePath":"Trip.assets/gone.png","newName":"e.png")",
       "attachment not found: Trip.assets/gone.png"},
      {R"("relativePath":"Trip.assets\\d.png","newName":"c.png")",
       "attachment already exists: Trip.assets/c.png"},
      {R"("relativePath":"Trip.assets/d.png","newName":"d.png")",
       "attachment already exists: Trip.assets/d.png"},
      {R"("relativePath":"Trip.assets/d.png","newName":"a/..")", "invalid attachment name"},
      {R"("relativePath":"Trip.assets/../d.png","newName":"e.png")",
       "other: invalid attachment path: Trip.assets/../d.png"},
  };
  for (const auto& [arguments, error] : refusals) {
    // Each row holds only the inner keys; the page and the closing brace are added here.
    EXPECT_EQ(fails("wiki_rename_attachment", R"({"page":"pages/Trip.md",)" + arguments + "}"),
              error);
  }
  // After all the refusals the file keeps its name and content.
  EXPECT_EQ(read_file("pages/Trip.assets/d.png"), "d");
}

}  // namespace
}  // namespace wiki
