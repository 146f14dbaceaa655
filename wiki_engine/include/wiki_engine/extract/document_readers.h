// The built-in PDF and DOCX readers stand on large libraries (poppler, qpdf,
// libzip, pugixml and what they pull in) that a process should map only when
// it reads such a document. The engine owns this slot; an outer layer fills
// it once, with readers linked in or with a source that loads them on first
// use.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

struct DocumentReaders {
  // Each gives the document's Markdown or the reader's error text.
  Result<std::string, std::string> (*read_pdf)(const std::filesystem::path& source);
  Result<std::string, std::string> (*read_docx)(const std::filesystem::path& source);
};

// Gives the readers, or a text saying why they cannot be had (a module that
// cannot be loaded is named). Called on every PDF or DOCX read and from
// several threads at once, so it keeps what it loaded.
using DocumentReadersSource = std::function<Result<const DocumentReaders*, std::string>()>;

// Fills the empty slot; when it is already filled the source is dropped and
// the result is "document readers already registered".
Result<void, std::string> set_document_readers(DocumentReadersSource source);

// The registered source's answer; "document readers not registered" while
// the slot is empty.
Result<const DocumentReaders*, std::string> document_readers();

}  // namespace wiki
