// Reading and publishing the environment variables the settings use.
#pragma once

#include <optional>
#include <string>

namespace wiki {

// The variable trimmed of Unicode white space; none when it is unset, not
// valid UTF-8 or blank.
std::optional<std::string> env_text(const char* name);

// Sets the variable for this process and the processes it starts.
void set_env_var(const char* name, const std::string& value);

}  // namespace wiki
