/*
 * Makes random UUIDs as lower-case text.
 */
#include "wiki_engine/util/uuid.h"

#include <uuid/uuid.h>

namespace wiki {

std::string new_uuid_v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  // 36 characters and the closing NUL.
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text);
}

}  // namespace wiki
