/*
 * Exports the built-in reader table under an unmangled name that must equal kDocumentReadersEntry.
 */
#include "desktop/modules/document_readers_module.h"
#include "extract/builtin_document_readers.h"

extern "C" __attribute__((visibility("default"))) const wiki::DocumentReaders*
diduraziv_document_readers() {
  return &wiki::builtin_document_readers();
}
