// The document extractor's entry: the format from the file name, then the
// converters in their order. doc2md first for the office, PDF, image and
// Markdown formats; then (and at once for text, RTF, HTML and e-mail) the
// built-in chain: Pandoc, our own readers, a plain read. The first
// converter that succeeds gives the result; the single attempts' failures
// are only logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "extract/converters.h"
#include "extract/document_format.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The chain after doc2md: Pandoc (never for e-mail), the built-in reader of
// PDF, DOCX, text, Markdown and e-mail, then a plain read of text, Markdown
// and HTML. `media_dir` is only handed to Pandoc.
Result<ExtractedDocument, std::string> extract_with_pandoc_or_native(
    const std::filesystem::path& source, const std::optional<std::filesystem::path>& media_dir,
    const ProcessLimits& limits);

// `output` is the file doc2md writes its Markdown to; neither its folder nor
// `media_dir` needs to exist.
Result<ExtractedDocument, std::string> extract_document(
    const std::filesystem::path& source, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& media_dir, const Doc2mdSearch& search);

}  // namespace wiki
