/*
 * Supplies the PDF and DOCX readers from a module that lies beside the executable. Registering
 * hands over a function, and that function opens the module on its first call.
 */
#include "desktop/document_readers_module.h"

#include <string_view>

#include <fmt/format.h>

#include "desktop/module_loader.h"

namespace wiki {
namespace {

// Named by the build, as the window module is.
constexpr std::string_view kModuleFile = DIDURAZIV_READERS_MODULE_FILE;
constexpr std::string_view kWhat = "document readers module";

}  // namespace

std::string document_readers_module_path() { return module_beside_executable(kModuleFile); }

Result<const DocumentReaders*, std::string> load_document_readers_module(const std::string& path) {
  auto address = open_module(path, kWhat, kDocumentReadersEntry);
  if (!address.ok()) return failure(address.error());
  using Entry = const DocumentReaders* (*)();
  const DocumentReaders* readers = reinterpret_cast<Entry>(*address)();
  // A table with either reader missing is refused here, so callers can use both pointers without a
  // null check.
  if (readers == nullptr || readers->read_pdf == nullptr || readers->read_docx == nullptr) {
    return failure(fmt::format("the {} {} has no entry {}", kWhat, path, kDocumentReadersEntry));
  }
  return readers;
}

void register_document_readers_module() {
  (void)set_document_readers([]() -> Result<const DocumentReaders*, std::string> {
    // Concurrent first calls wait for this one load. A failure is kept as well: later calls return
    // the same error without trying again.
    static const Result<const DocumentReaders*, std::string> loaded =
        load_document_readers_module(document_readers_module_path());
    return loaded;
  });
}

}  // namespace wiki
