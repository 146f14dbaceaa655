// Test programs read PDF and DOCX files in process: the readers are linked
// in and registered before any test runs, as the executable registers its
// module.
#include <cstdio>
#include <cstdlib>

#include "extract/builtin_document_readers.h"

namespace {

const bool kRegistered = [] {
  auto set =
      wiki::set_document_readers([]() -> wiki::Result<const wiki::DocumentReaders*, std::string> {
        return &wiki::builtin_document_readers();
      });
  if (!set.ok()) {
    std::fprintf(stderr, "%s\n", set.error().c_str());
    std::abort();
  }
  return true;
}();

}  // namespace
