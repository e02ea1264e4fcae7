#pragma once

namespace rz {

class Connection;

/// What the folder creation and every schema upgrade run after the scripts of
/// the Scripts tree, in their transaction: on SQLite, the checks that make the
/// folder's tables refuse and keep values as PostgreSQL's column types do
/// (SchemaChecks::install); on both engines, one identifier counter per table
/// whatever the case of its spellings (IdentCounters::mergeSpellings) and the
/// indexes that serve the lists' opening orders (installSortIndexes).
/// Idempotent. Raises DbError on failure.
void completeFolderSchema(Connection &connection);

/// Indexes the code of the assets and of the leases in French order, the rows
/// without a code first: the collation the lists sort texts in
/// (Dialect::collateFrench, registered on every SQLite connection of the
/// program, which any write to those tables then needs) and their NULL
/// placement (Dialect::orderDirection). Idempotent; a table the folder lacks
/// is left out.
void installSortIndexes(Connection &connection);

} // namespace rz
