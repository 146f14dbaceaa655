#include "wiki_engine/index/resolve.h"

namespace wiki {
namespace {

// One statement over all references, so resolving costs one pass however
// many pages changed. Only rows whose flag changes are written. The title
// test names the NOCASE collation first so the title index can be used;
// the exact comparison after it keeps the match byte for byte.
constexpr char kResolve[] = R"sql(
UPDATE refs SET resolved = r.flag
FROM (
  SELECT s.id, CASE
    WHEN s.kind IN ('tag', 'media') THEN 1
    WHEN s.kind IN ('block_ref', 'embed') AND substr(s.frag, 1, 2) = 'b-'
      THEN EXISTS (SELECT 1 FROM blocks WHERE id = s.frag)
    WHEN s.kind = 'block_ref' THEN 0
    WHEN s.kind IN ('page_link', 'heading', 'embed') THEN
      CASE WHEN instr(s.page, '/') > 0
        THEN EXISTS (SELECT 1 FROM pages WHERE id =
               CASE WHEN substr(s.page, -3) = '.md' THEN s.page ELSE s.page || '.md' END)
        ELSE EXISTS (SELECT 1 FROM pages WHERE id IN (
               'pages/' || s.page || '.md', 'concepts/' || s.page || '.md',
               'sources/' || s.page || '.md', 'daily/' || s.page || '.md',
               'raw/' || s.page || '.md'))
          OR EXISTS (SELECT 1 FROM pages
                     WHERE title = s.page COLLATE NOCASE AND title = s.page)
      END
    ELSE 0
  END AS flag
  FROM (
    SELECT id, kind,
      CASE WHEN instr(target, '#') > 0
        THEN substr(target, 1, instr(target, '#') - 1) ELSE target END AS page,
      CASE WHEN instr(target, '#') > 0
        THEN substr(target, instr(target, '#') + 1) ELSE target END AS frag
    FROM refs
  ) AS s
) AS r
WHERE refs.id = r.id AND refs.resolved IS NOT r.flag
)sql";

}  // namespace

WikiResult<void> resolve_refs(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kResolve));
  return stmt.run();
}

}  // namespace wiki
