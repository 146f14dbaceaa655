// Reading and publishing the environment the process runs in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wiki {

// `value` trimmed of Unicode white space; none when it is not valid UTF-8
// or blank.
std::optional<std::string> setting_text(std::string_view value);

// The variable as setting_text reads it; none when it is unset.
std::optional<std::string> env_text(const char* name);

// Sets the variable for this process and the processes it starts.
void set_env_var(const char* name, const std::string& value);

// $HOME when set and not empty, else the passwd entry's home folder; none
// when neither gives one.
std::optional<std::filesystem::path> home_folder();

}  // namespace wiki
