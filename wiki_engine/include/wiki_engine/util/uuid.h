// Random identifiers for records the wiki's files do not name.
#pragma once

#include <string>

namespace wiki {

// A random (version 4) UUID in its 36-character lower-case hyphenated form.
std::string new_uuid_v4();

}  // namespace wiki
