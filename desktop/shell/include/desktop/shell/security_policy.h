// The content-security policy of every page the shell serves.
#pragma once

#include <string>

namespace wiki::shell {

// One line: six directives joined by "; ", sources by single spaces.
std::string content_security_policy();

}  // namespace wiki::shell
