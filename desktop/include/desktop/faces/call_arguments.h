// The argument text of a headless call (`diduraziv call`, a POST body of
// `diduraziv serve`) as the call's payload. No text means no arguments;
// otherwise the text must be one JSON object: "invalid JSON arguments: {}"
// with the reader's message, or "JSON arguments must be an object".
#pragma once

#include <string>
#include <string_view>

#include "wiki_commands/command.h"

namespace wiki {

Result<CallPayload, std::string> parse_call_arguments(std::string_view text);

}  // namespace wiki
