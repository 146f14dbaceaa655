// The `pending_moves` table: the file moves a committed rename still owes.
#pragma once

namespace wiki::pending_moves_table {

inline constexpr char kInsert[] =
    "INSERT INTO pending_moves (from_path, to_path, replace_target) VALUES (?, ?, ?)";
inline constexpr char kSelectAll[] =
    "SELECT from_path, to_path, replace_target FROM pending_moves ORDER BY seq";
inline constexpr char kDeleteAll[] = "DELETE FROM pending_moves";

}  // namespace wiki::pending_moves_table
