// The PDF and DOCX readers of this library as one table. It lives in the
// document readers library (wiki_document_readers), apart from the engine,
// so that only what links that library maps poppler, qpdf, libzip and
// pugixml.
#pragma once

#include "wiki_engine/extract/document_readers.h"

namespace wiki {

const DocumentReaders& builtin_document_readers();

}  // namespace wiki
