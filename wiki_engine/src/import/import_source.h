// The import of a source with the doc2md search named by the caller, so
// tests can point it at a stand-in.
#pragma once

#include <string>
#include <string_view>

#include "extract/converters.h"
#include "wiki_engine/import/import_source.h"
#include "wiki_engine/records/import_result.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// import_source (wiki_engine/import/import_source.h) with `search` in place
// of this process's.
WikiResult<WikiImportResult> import_source(const WikiIndex& index, std::string_view source_path,
                                           const Doc2mdSearch& search);

}  // namespace wiki
