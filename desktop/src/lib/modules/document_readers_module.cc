/*
 * Locates and loads the document readers from a shared library beside the executable. Registering
 * only hands over a callback; the library is opened when that callback first runs.
 */
#include "desktop/modules/document_readers_module.h"

#include <string_view>

#include "desktop/modules/module_loader.h"

namespace wiki {
namespace {

// Named by the build, as the window module is.
constexpr std::string_view kModuleFile = DIDURAZIV_READERS_MODULE_FILE;
constexpr std::string_view kWhat = "document readers module";

}  // namespace

std::string document_readers_module_path() { return module_beside_executable(kModuleFile); }

Result<const DocumentReaders*, std::string> load_document_readers_module(const std::string& path) {
  return load_module_table<DocumentReaders>(
      path, kWhat, kDocumentReadersEntry, [](const DocumentReaders& readers) {
        return readers.read_pdf != nullptr && readers.read_docx != nullptr;
      });
}

void register_document_readers_module() {
  (void)set_document_readers([]() -> Result<const DocumentReaders*, std::string> {
    // Initialised once, even when several threads ask together. A failed load is kept too, so
    // later calls return the same error without another try.
    static const Result<const DocumentReaders*, std::string> loaded =
        load_document_readers_module(document_readers_module_path());
    return loaded;
  });
}

}  // namespace wiki
