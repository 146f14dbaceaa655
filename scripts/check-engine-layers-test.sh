#!/usr/bin/env bash
# The layer check on one-file engine trees: each case is a file, the line
# it includes, and whether the check must pass or fail on it.
set -euo pipefail

check="$(cd "$(dirname "$0")" && pwd)/check-engine-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
while IFS='|' read -r expect file line; do
  [ -z "$expect" ] && continue
  tree="$work/case"
  rm -rf "$tree"
  mkdir -p "$tree/include/wiki_engine" "$tree/src/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/src/$file"
  if "$check" "$tree" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "expected $expect, got $got: src/$file with $line"
    failures=$((failures + 1))
  fi
done <<'CASES'
fail|parser/a.cc|#include "wiki_engine/edit/lines.h"
fail|query/a.cc|#include "edit/page_locks.h"
fail|store/a.cc|#include "indexer/rescan.h"
fail|assist/a.cc|#include "workflow/run_lock.h"
fail|records/a.cc|  #  include "wiki_engine/sqlite/row.h"
fail|wiki_error.cc|#include "wiki_engine/json/value.h"
fail|later/a.cc|#include "wiki_engine/util/result.h"
fail|util/a.cc|#include "json/reader.h"
pass|handle/operations.cc|#include "edit/commit.h"
fail|index/a.cc|#include "wiki_engine/util/result.h"
pass|edit/a.cc|#include "wiki_engine/store/engine.h"
pass|json/a.cc|#include "wiki_engine/wiki_error.h"
pass|parser/a.cc|#include "block_folding.h"
pass|util/a.cc|#include <spdlog/spdlog.h>
pass|indexer/a.cc|#include "sqlite/collect_rows.h"
CASES

# A header in include/ is placed by its folder there.
tree="$work/header"
mkdir -p "$tree/include/wiki_engine/syntax" "$tree/src"
echo '#include "wiki_engine/parser/parsed_page.h"' >"$tree/include/wiki_engine/syntax/a.h"
if "$check" "$tree" >/dev/null; then
  echo "expected fail: include/wiki_engine/syntax/a.h including parser"
  failures=$((failures + 1))
fi

exit "$failures"
