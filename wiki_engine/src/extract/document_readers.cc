/*
 * Holds the process's one source of document readers behind a mutex. It is registered once through
 * set_document_readers, and document_readers calls it on each request to obtain the readers; a
 * request before registration fails.
 */
#include "wiki_engine/extract/document_readers.h"

#include <memory>
#include <mutex>

namespace wiki {
namespace {

struct ReadersSlot {
  std::mutex mu;
  std::shared_ptr<const DocumentReadersSource> source;
};

// Never destroyed, as a read may still run while static objects go.
ReadersSlot& slot() {
  static ReadersSlot* instance = new ReadersSlot();
  return *instance;
}

}  // namespace

Result<void, std::string> set_document_readers(DocumentReadersSource source) {
  ReadersSlot& s = slot();
  std::lock_guard lock(s.mu);
  if (s.source) return failure(std::string("document readers already registered"));
  s.source = std::make_shared<const DocumentReadersSource>(std::move(source));
  return {};
}

Result<const DocumentReaders*, std::string> document_readers() {
  // The pointer is copied under the lock and the source called after it is released, so a slow
  // source does not block others.
  std::shared_ptr<const DocumentReadersSource> source;
  {
    ReadersSlot& s = slot();
    std::lock_guard lock(s.mu);
    source = s.source;
  }
  if (!source || !*source) return failure(std::string("document readers not registered"));
  return (*source)();
}

}  // namespace wiki
