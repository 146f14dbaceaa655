// How `diduraziv serve` answers for the embedded front end's files: in the
// stored Brotli form to a client that accepts it, decoded otherwise; the
// hashed bundles under assets/ cached for a year, everything else
// revalidated on every load.
#pragma once

#include <string_view>

namespace wiki {

// True when an Accept-Encoding value (all of the request's headers of that
// name, joined with ", ") accepts "br": named with a nonzero weight, or
// covered by "*" with a nonzero weight and not named. Names are matched
// without regard to case.
bool accepts_brotli(std::string_view accept_encoding);

// The Cache-Control value for the embedded file at `path` ("index.html",
// "assets/x.js"). The build names every file under assets/ by a hash of
// its contents, so such a name never stands for other bytes.
std::string_view asset_cache_control(std::string_view path);

}  // namespace wiki
