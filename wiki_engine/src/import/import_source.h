// Bringing one outside file or folder into the wiki: copied once per
// content into the raw area under a time-stamped name, recorded in
// `raw_imports`, and, for a document, converted and written as an
// extracted page beside the copy whose blocks carry their provenance.
#pragma once

#include <string>
#include <string_view>

#include "extract/converters.h"
#include "wiki_engine/records/import_result.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// Failures are message texts. A failed extraction fails the import and
// leaves no copy, record, page or media behind; so does a source that
// holds the wiki root or lies in its index folder.
Result<WikiImportResult, std::string> import_source(const WikiIndex& index,
                                                    std::string_view source_path,
                                                    const Doc2mdSearch& search);

}  // namespace wiki
