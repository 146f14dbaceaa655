#!/usr/bin/env bash
# Fails when a file of the engine includes a header of a layer above its
# own; prints each such include. The layers, lowest first, are the folders
# below; a file may include its own layer and the layers before it. Files
# directly in include/wiki_engine/ or src/ (the error type) belong to util.
#
# Usage: scripts/check-engine-layers.sh [ENGINE_DIR]   (default: wiki_engine)
set -euo pipefail

readonly LAYERS="util llm json records sqlite syntax extract parser store indexer query health edit import assist workflow handle"

engine_dir="${1:-$(dirname "$0")/../wiki_engine}"
cd "$engine_dir"

# "file<TAB>included path" for each quoted include of the engine's sources
# (a tree without one is no failure).
find include src -type f \( -name '*.h' -o -name '*.cc' \) -print0 | sort -z |
  { xargs -0 -r grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true; } |
  sed -E 's/^([^:]*):[^"]*"([^"]*)".*/\1\t\2/' |
  awk -F '\t' -v layers="$LAYERS" '
    BEGIN {
      n = split(layers, names, " ")
      for (i = 1; i <= n; i++) rank[names[i]] = i
    }
    # The layer of a file of the engine, from its folder.
    function file_layer(path, parts, count) {
      count = split(path, parts, "/")
      if (parts[1] == "include") return count == 3 ? "util" : parts[3]
      return count == 2 ? "util" : parts[2]
    }
    # The layer of an included header, or "" for one outside the engine.
    function header_layer(header, own, parts, count) {
      count = split(header, parts, "/")
      if (parts[1] == "wiki_engine") return count == 2 ? "util" : parts[2]
      if (count == 1) return own  # beside the including file
      return (parts[1] in rank) ? parts[1] : ""
    }
    {
      own = file_layer($1)
      if (!(own in rank)) {
        printf "%s: folder %s is not in the layer order\n", $1, own
        bad = 1
        next
      }
      used = header_layer($2, own)
      if (used == "") next
      if (rank[used] > rank[own]) {
        printf "%s (%s) includes %s (%s), a layer above\n", $1, own, $2, used
        bad = 1
      }
    }
    END { exit bad }
  '
