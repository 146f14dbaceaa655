// The media helpers: the names a new attachment takes, storing it without
// replacing anything, the lookup of a page's media path inside the wiki,
// image types, and the Base64 of data URLs.
#include "media_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "wiki_engine/util/base64.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Candidate 0 is the name itself, 1 adds the tag, and from 2 on the number follows the tag. The
// addition goes before the last extension, so "a.tar.gz" becomes "a.tar-3fa1c09e.gz". A name whose
// one dot comes first counts as having no extension, and "x." loses its trailing dot once the tag
// is added.
TEST(MediaFiles, NameCandidatesInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> first_four;
  };
  const Case cases[] = {
      {"photo.png",
       {"photo.png", "photo-3fa1c09e.png", "photo-3fa1c09e-2.png", "photo-3fa1c09e-3.png"}},
      {"notes", {"notes", "notes-3fa1c09e", "notes-3fa1c09e-2", "notes-3fa1c09e-3"}},
      {".png", {".png", ".png-3fa1c09e", ".png-3fa1c09e-2", ".png-3fa1c09e-3"}},
      {"x.", {"x.", "x-3fa1c09e", "x-3fa1c09e-2", "x-3fa1c09e-3"}},
      {"a.tar.gz", {"a.tar.gz", "a.tar-3fa1c09e.gz", "a.tar-3fa1c09e-2.gz", "a.tar-3fa1c09e-3.gz"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (uint64_t n = 0; n < 4; ++n) got.push_back(media_name_candidate(c.name, "3fa1c09e", n));
    EXPECT_EQ(got, c.first_four) << c.name;
  }
  // The number is the candidate's index as it stands, also with two digits.
  EXPECT_EQ(media_name_candidate("photo.png", "3fa1c09e", 12), "photo-3fa1c09e-12.png");
}

// Stores with a fixed tag, so the names tried after the first can be foretold.
class MediaStore : public ::testing::Test {
 protected:
  std::string store(const std::string& name, const std::string& bytes) {
    auto stored = store_new_media_file(dir_.path(), name, "3fa1c09e", bytes);
    // The streamed message is evaluated when the check fails, so error() is not asked of a good
    // result.
    EXPECT_TRUE(stored.ok()) << stored.error();
    return stored.ok() ? *stored : "";
  }
  std::string content(const std::string& name) const {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testing::ScratchDir dir_;
};

// Walks through the candidates: the plain name, then the tagged one, then past two taken names to
// number 4. Equal content does not make an existing file be used again.
TEST_F(MediaStore, TakesTheFirstFreeNameAndNeverReplaces) {
  EXPECT_EQ(store("photo.png", "one"), "photo.png");
  EXPECT_EQ(store("photo.png", "one"), "photo-3fa1c09e.png") << "same bytes, a second file";
  // A folder and a dangling link make their names taken as a file does.
  fs::create_directory(dir_.path() / "photo-3fa1c09e-2.png");
  // The link's target does not exist, so fs::exists would call this name free although an entry is
  // there. Writing to it would create "nowhere", which the last check rules out.
  fs::create_symlink(dir_.path() / "nowhere", dir_.path() / "photo-3fa1c09e-3.png");
  EXPECT_EQ(store("photo.png", "two"), "photo-3fa1c09e-4.png");
  EXPECT_EQ(content("photo.png"), "one");
  EXPECT_EQ(content("photo-3fa1c09e-4.png"), "two");
  EXPECT_FALSE(fs::exists(dir_.path() / "nowhere")) << "the link was not written through";
}

// The last extension decides, whatever its case. A bare "png", a leading-dot ".png" and a trailing
// dot have none, and an extension that is not valid UTF-8 gives none instead of failing.
TEST(MediaFiles, ImageTypesByExtension) {
  struct Case {
    const char* file;
    const char* type;  // nullptr: none
  };
  const Case cases[] = {
      {"a.png", "image/png"},
      {"a.PNG", "image/png"},
      {"a.Png", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"photo.JPEG", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"a.webp", "image/webp"},
      {"a.svg", "image/svg+xml"},
      {"a.bmp", "image/bmp"},
      {"a.avif", "image/avif"},
      {"scan.tif", nullptr},
      {"scan.tiff", nullptr},
      {"png", nullptr},
      {".png", nullptr},
      {"a.", nullptr},
      {"dir/a.png", "image/png"},
      {"a.p\xffg", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> type = image_mime_type(c.file);
    // Both sides turn a missing type into "none", because a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(type ? std::string(*type) : "none", c.type ? c.type : "none") << c.file;
  }
}

// One byte left over gives two padding signs, two give one, and a full group of three gives none.
// The last row reaches the end of the alphabet: its bits split into 62, 63, 63, 62, which is
// "+//+" and not the URL form with "-" and "_".
TEST(MediaFiles, Base64OfRfcVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xfe", "+//+"},
  };
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(base64_encode(bytes), encoded) << bytes;
}

// Builds a small wiki with an image beside a page and one at the root, and a second folder outside
// it. One link leads out of the wiki and one stays inside, so that both outcomes of following a
// link can be seen.
class MediaLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "pages/Trip.assets");
    std::ofstream(root() / "pages/Trip.assets/a.png") << "png";
    std::ofstream(root() / "top.png") << "png";
    std::ofstream(outside_.path() / "secret.png") << "s";
    fs::create_symlink(outside_.path() / "secret.png", root() / "pages/Trip.assets/out.png");
    // A relative target counts from the link's own folder, so this points to the a.png beside it.
    fs::create_symlink("a.png", root() / "pages/Trip.assets/in.png");
  }
  const fs::path& root() const { return root_.path(); }

  // The path from the root that resolves, or "error: " and the message.
  std::string lookup(const std::string& page, const std::string& media) const {
    auto found = resolve_media_path(root(), page, media);
    if (!found.ok()) return "error: " + found.error();
    // Gives the path within the wiki; the file on disk is a separate field, checked by itself
    // below.
    return found->path;
  }

  // Two separate scratch folders, so that outside_ does not lie below the root.
  testing::ScratchDir root_;
  testing::ScratchDir outside_;
};

// A plain path counts from the page's folder, and a leading slash, even a doubled one, from the
// root. One that already begins with "pages/" does not get the folder a second time. Outer blanks
// are trimmed and backslashes become slashes, but a "./" stays in the path. The name with a
// leading colon passes the checks on its form and fails just because no such file exists.
TEST_F(MediaLookup, PathsThatResolve) {
  const std::pair<std::string, std::string> cases[] = {
      {"Trip.assets/a.png", "pages/Trip.assets/a.png"},
      {"pages/Trip.assets/a.png", "pages/Trip.assets/a.png"},
      {"/pages/Trip.assets/a.png", "pages/Trip.assets/a.png"},
      {"//pages/Trip.assets/a.png", "pages/Trip.assets/a.png"},
      {"  Trip.assets/a.png \n", "pages/Trip.assets/a.png"},
      {"Trip.assets\\a.png", "pages/Trip.assets/a.png"},
      {"./Trip.assets/a.png", "pages/./Trip.assets/a.png"},
      {"/top.png", "top.png"},
      {":Trip.assets/a.png", "error: No such file or directory (os error 2)"},
  };
  for (const auto& [media, resolved] : cases) {
    EXPECT_EQ(lookup("pages/Trip.md", media), resolved) << media;
  }
  // A link inside the wiki is followed: the file is the link's target.
  auto linked = resolve_media_path(root(), "pages/Trip.md", "Trip.assets/in.png");
  ASSERT_TRUE(linked.ok()) << linked.error();
  EXPECT_EQ(linked->path, "pages/Trip.assets/in.png");
  // The path keeps the link's name while the file is its target. The expected side is made
  // canonical too, since the scratch folder may itself be reached through a link.
  EXPECT_EQ(linked->file, fs::canonical(root() / "pages/Trip.assets/a.png"));
  // A page at the root has no folder to put before the media path.
  EXPECT_EQ(lookup("top.md", "top.png"), "top.png");
}

// Non-local forms are refused whatever their case, and "Blob" even without a colon. An invalid
// path is quoted after joining, as in "pages/../top.png", while the messages for non-local,
// escaping and unfound media quote the text as sent. A folder exists but is no media file, so
// "Trip.assets" is not found, and neither is the root.
TEST_F(MediaLookup, EveryRefusal) {
  // The row with a zero byte gives its length, 18, because a std::string made from the bare
  // literal would end at that byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", "media path is empty"},
      {" \t\u3000", "media path is empty"},
      {"http://x/a.png", "media path must be wiki-local: http://x/a.png"},
      {"HTTPS://x/a.png", "media path must be wiki-local: HTTPS://x/a.png"},
      {"data:image/png;base64,AA", "media path must be wiki-local: data:image/png;base64,AA"},
      {"blob:x", "media path must be wiki-local: blob:x"},
      {"file:///etc/passwd", "media path must be wiki-local: file:///etc/passwd"},
      {"asset://localhost/a.png", "media path must be wiki-local: asset://localhost/a.png"},
      {"Blob", "media path must be wiki-local: Blob"},
      {"../top.png", "invalid media path: pages/../top.png"},
      {"/../etc/passwd", "invalid media path: ../etc/passwd"},
      {"C:/pics/a.png", "invalid media path: C:/pics/a.png"},
      {"c:a.png", "invalid media path: c:a.png"},
      {std::string("Trip.assets/a\0.png", 18),
       "invalid media path: pages/" + std::string("Trip.assets/a\0.png", 18)},
      {"Trip.assets/out.png", "media path escapes wiki root: Trip.assets/out.png"},
      {"Trip.assets/missing.png", "No such file or directory (os error 2)"},
      {"Trip.assets", "media not found: Trip.assets"},
      {"/", "media not found: /"},
  };
  for (const auto& [media, error] : cases) {
    EXPECT_EQ(lookup("pages/Trip.md", media), "error: " + error) << media;
  }
  // The page is checked as well: the media path here is well formed, and the error is the one page
  // ids get.
  EXPECT_EQ(lookup("../Trip.md", "a.png"), "error: other: invalid page path: ../Trip.md");
}

}  // namespace
}  // namespace wiki
