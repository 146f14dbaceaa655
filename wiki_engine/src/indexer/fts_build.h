// The full-text index of a bulk load, built beside the load on a thread of
// its own. The thread keeps the rows `fts` reads (rowid, content, page
// title, tags) in a private database on a temporary file and, once every
// page is in, builds an index of the same form over them there: the
// tokenising and merging, the costly part of the index, run while the
// writer builds the other indexes. An fts5 index lives wholly in its shadow tables (fts_data,
// fts_idx, fts_docsize, fts_config), whatever table holds its text, so the
// writer then copies their rows over the emptied ones of the wiki's `fts`:
// a few thousand rows against the tokenising of every block.
//
//   auto build = FtsBuild::start(conn);   // in the load, after the emptying
//   build->add_page(first_rowid, title, contents, tags) for every page
//   build->close()                        // the last page is in
//   ... the other indexes ...
//   build->finish_into(conn)              // true: the index is written
//
// When the wiki's `fts` is not of the form the build makes, start() gives
// no build; when the build itself fails, finish_into() says false before
// writing anything. The caller then builds the index from its content
// table instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class FtsBuild {
 public:
  // Null when `conn`'s `fts` has another form, or the private database
  // cannot be made.
  static std::unique_ptr<FtsBuild> start(Connection& conn);
  ~FtsBuild();
  FtsBuild(const FtsBuild&) = delete;
  FtsBuild& operator=(const FtsBuild&) = delete;

  // The rows of one page's blocks: block i has the rowid `first_rowid` + i,
  // the text `contents[i]` and the tags `tags[i]`; all have the page's title.
  void add_page(int64_t first_rowid, std::string page_title, std::vector<std::string> contents,
                std::vector<std::string> tags);

  // No page comes after this: the thread builds the index now, while the
  // caller goes on. Called again, it does nothing.
  void close();

  // Closes, waits for the build and writes its index into `conn`'s `fts`,
  // on the caller's transaction. False, with nothing written, when the build
  // failed or was written once already; an error when writing failed.
  WikiResult<bool> finish_into(Connection& conn);

 private:
  struct Text {
    int64_t first_rowid = 0;
    std::string page_title;
    std::vector<std::string> contents;
    std::vector<std::string> tags;  // as many as contents
  };

  explicit FtsBuild(Connection db);
  void run();
  WikiResult<void> build();
  WikiResult<void> store(const std::vector<Text>& texts);
  void hand_over();

  Connection db_;               // the thread's until it ends, then the writer's
  std::vector<Text> outgoing_;  // the writer's, not yet handed over
  size_t outgoing_blocks_ = 0;  // the blocks of outgoing_

  std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Text> handed_;  // under mu_
  bool last_ = false;         // under mu_: nothing more will be handed over
  bool cancelled_ = false;    // under mu_: the load ended without finishing
  WikiResult<void> result_;   // the thread's, read after it ends
  std::thread thread_;
};

}  // namespace wiki
