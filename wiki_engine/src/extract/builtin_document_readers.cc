/*
 * Returns a reference to one compile-time table, which stays valid for the whole run.
 */
#include "extract/builtin_document_readers.h"

#include "extract/docx_reader.h"
#include "extract/pdf_reader.h"

namespace wiki {

const DocumentReaders& builtin_document_readers() {
  static constexpr DocumentReaders kReaders{extract_pdf_native, extract_docx_native};
  return kReaders;
}

}  // namespace wiki
