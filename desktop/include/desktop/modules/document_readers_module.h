// The PDF and DOCX readers are a module of their own, loaded on the first
// read of such a document: poppler, qpdf, libzip and pugixml pull in some
// forty libraries that a `call` or `serve` would otherwise map at every
// start.
#pragma once

#include <string>

#include "wiki_engine/extract/document_readers.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The name the application looks the module's entry up by.
inline constexpr const char* kDocumentReadersEntry = "diduraziv_document_readers";

// The module beside the running executable.
std::string document_readers_module_path();

// Loads the module at `path` and gives its readers; the failure's text names
// the file.
Result<const DocumentReaders*, std::string> load_document_readers_module(const std::string& path);

// Fills the engine's document readers slot with the module beside the
// executable, loaded on the first read (and only tried once).
void register_document_readers_module();

}  // namespace wiki

// The module's only exported symbol; the table lives as long as the module.
extern "C" const wiki::DocumentReaders* diduraziv_document_readers();
