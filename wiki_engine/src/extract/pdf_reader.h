// The built-in PDF reader: the text extractor's whole text first; when it
// gives nothing, each page's raw content stream, printable ASCII only.
#pragma once

#include <filesystem>
#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

Result<std::string, std::string> extract_pdf_native(const std::filesystem::path& source);

}  // namespace wiki
