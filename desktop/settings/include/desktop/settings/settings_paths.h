// Where the settings live. Every path is built from the environment as it is
// at the call; nothing is cached.
//
// The base folder is $XDG_CONFIG_HOME when it is absolute, else ~/.config
// (home from $HOME, else the passwd entry), else ".".
#pragma once

#include <filesystem>
#include <string>

namespace wiki {

std::filesystem::path settings_base_dir();

// TAVO_NOTES_CONFIG_DIR (valid UTF-8, trimmed, not blank) used as the folder
// itself; otherwise <base>/DiduRaziv.
std::filesystem::path config_dir();

// <config_dir>/settings.json
std::filesystem::path settings_file_path();

// <config_dir>/legacy-settings.json while TAVO_NOTES_CONFIG_DIR is in force,
// otherwise <base>/TavoWiki/settings.json.
std::filesystem::path legacy_settings_file_path();

// <base>/DiduRaziv/wiki; TAVO_NOTES_CONFIG_DIR does not move it.
std::filesystem::path default_wiki_root();

// A path as text: invalid UTF-8 becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace wiki
