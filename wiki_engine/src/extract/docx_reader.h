// The built-in DOCX reader: title and author from the document properties,
// then the text of every paragraph of word/document.xml, one paragraph per
// Markdown paragraph.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/util/result.h"

namespace wiki {

// The paragraphs of a document.xml text, each trimmed as a whole; runs are
// joined as written, so the spaces between words stay.
Result<std::vector<std::string>, std::string> docx_paragraphs(std::string_view document_xml);

Result<std::string, std::string> extract_docx_native(const std::filesystem::path& source);

}  // namespace wiki
