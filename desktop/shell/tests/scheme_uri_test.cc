/*
 * Checks the address readers with tables of addresses and expected results, one test for each kind
 * of address, then the two yes-or-no questions about origin and links. Accepted and refused forms
 * stand side by side, so the tables also show where each border lies.
 */
#include "desktop/shell/scheme_uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wiki::shell {
namespace {

using Maybe = std::optional<std::string>;

// An expected value of nullopt means that the address must be refused.
struct UriCase {
  const char* uri;
  Maybe expected;
};

// The scheme ignores case and the query is dropped, but the host must match exactly. A slash in
// the name is refused whether plain or escaped.
TEST(SchemeUri, CommandNames) {
  const UriCase cases[] = {
      {"ipc://localhost/wiki_read", "wiki_read"},
      {"ipc://localhost/plugin:window|close", "plugin:window|close"},
      {"ipc://localhost/plugin%3Awindow%7Cclose", "plugin:window|close"},
      {"IPC://localhost/wiki_root", "wiki_root"},
      {"ipc://localhost/wiki_read?x=1#y", "wiki_read"},
      {"ipc://localhost/", std::nullopt},
      {"ipc://localhost", std::nullopt},
      {"ipc://localhost/a/b", std::nullopt},
      {"ipc://localhost/a%2Fb", std::nullopt},
      {"ipc://evil/wiki_read", std::nullopt},
      {"ipc://localhost:8080/wiki_read", std::nullopt},
      {"app://localhost/wiki_read", std::nullopt},
      {"ipc://localhost/bad%zz", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ipc_command_from_uri(c.uri), c.expected) << c.uri;
}

// Three spellings lead to the same kind of absolute path: an escaped leading slash, none, and a
// doubled one. Escapes are decoded byte by byte, so the three bytes of a UTF-8 character come
// through unchanged.
TEST(SchemeUri, AssetPaths) {
  const UriCase cases[] = {
      {"asset://localhost/%2Fhome%2Fu%2Fa.png", "/home/u/a.png"},
      {"asset://localhost/home/u/a%20b.png", "/home/u/a b.png"},
      {"asset://localhost//home/u/a.png", "/home/u/a.png"},
      {"asset://localhost/%2Fhome%2Fu%2F%E5%9B%BE.png", "/home/u/\xE5\x9B\xBE.png"},
      {"asset://localhost/%2Fa%00b", std::nullopt},
      {"asset://localhost/%2", std::nullopt},
      {"asset://localhost/", std::nullopt},
      {"asset://other/%2Fetc%2Fpasswd", std::nullopt},
      {"asset://user@localhost/%2Fetc%2Fpasswd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_path_from_uri(c.uri), c.expected) << c.uri;
}

// With or without the final slash, an empty path means index.html.
TEST(SchemeUri, AppPages) {
  const UriCase cases[] = {
      {"app://localhost/", "index.html"},
      {"app://localhost", "index.html"},
      {"app://localhost/index.html", "index.html"},
      {"app://localhost/assets/index-1a2b.js?v=1", "assets/index-1a2b.js"},
      {"app://other/index.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app_asset_path_from_uri(c.uri), c.expected) << c.uri;
}

// The authority is compared as a whole, so a host that merely begins with "localhost", a user part
// or a port is not the application's origin.
TEST(SchemeUri, AppOrigin) {
  EXPECT_TRUE(is_app_origin_uri("app://localhost/index.html"));
  EXPECT_TRUE(is_app_origin_uri("app://localhost"));
  EXPECT_FALSE(is_app_origin_uri("app://localhost.evil.example/"));
  EXPECT_FALSE(is_app_origin_uri("app://user@localhost/"));
  EXPECT_FALSE(is_app_origin_uri("app://localhost:1421/"));
  EXPECT_FALSE(is_app_origin_uri("http://localhost/"));
  EXPECT_FALSE(is_app_origin_uri("about:blank"));
  EXPECT_FALSE(is_app_origin_uri(""));
}

// The mail address has no "//" and so takes the separate mailto branch, as does the javascript
// one, which fails there.
TEST(SchemeUri, OnlyWebAndMailLinksLeaveForTheSystemBrowser) {
  EXPECT_TRUE(opens_in_system_browser("https://example.org/a"));
  EXPECT_TRUE(opens_in_system_browser("HTTP://example.org/"));
  EXPECT_TRUE(opens_in_system_browser("mailto:someone@example.org"));
  EXPECT_FALSE(opens_in_system_browser("file:///etc/passwd"));
  EXPECT_FALSE(opens_in_system_browser("javascript:alert(1)"));
  EXPECT_FALSE(opens_in_system_browser("app://localhost/index.html"));
  EXPECT_FALSE(opens_in_system_browser("ftp://example.org/"));
}

}  // namespace
}  // namespace wiki::shell
