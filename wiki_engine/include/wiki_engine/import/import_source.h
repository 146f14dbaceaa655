// Bringing one outside file or folder into the wiki: copied once per
// content into the raw area under a time-stamped name, recorded in
// `raw_imports`, and, for a document, converted and written as an
// extracted page beside the copy whose blocks carry their provenance.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/records/import_result.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The one folder inside the index folder an import may read from: files a
// browser handed over to be imported.
inline constexpr std::string_view kUploadFolder = "uploads";

// A failure of the copy, the extraction or the raw area is an Import
// error in the import's own words; the index's errors pass unchanged. A failed extraction fails the
// import and leaves no copy, record, page or media behind; so does a source that holds the wiki
// root or lies in its index folder. Documents are converted by the doc2md this process finds.
WikiResult<WikiImportResult> import_source(const WikiIndex& index, std::string_view source_path);

}  // namespace wiki
