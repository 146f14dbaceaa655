// CallWiki: a fresh wiki root driven through `diduraziv call`, one process
// per call, as a script would drive it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace wiki::testing {

class CallWiki : public ::testing::Test {
 protected:
  Finished call(const std::string& command, const std::string& arguments = "") const {
    std::vector<std::string> argv = {DIDURAZIV_EXE, "call", "--root", root_.path().string(),
                                     command};
    if (!arguments.empty()) argv.push_back(arguments);
    return run_to_end(argv);
  }

  // A call that must succeed; its standard output without the line end.
  std::string ok(const std::string& command, const std::string& arguments = "") const {
    Finished r = call(command, arguments);
    EXPECT_EQ(r.exit_code, 0) << command << " " << arguments << ": " << r.err;
    EXPECT_EQ(r.err, "");
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }

  // A call that must fail; its message without the line end.
  std::string fails(const std::string& command, const std::string& arguments = "") const {
    Finished r = call(command, arguments);
    EXPECT_EQ(r.exit_code, 1) << command << " " << arguments << ": " << r.out;
    EXPECT_EQ(r.out, "");
    if (!r.err.empty() && r.err.back() == '\n') r.err.pop_back();
    return r.err;
  }

  std::filesystem::path file(const std::string& page) const { return root_.path() / page; }

  std::string read_file(const std::string& page) const {
    std::ifstream in(file(page), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void write_outside(const std::string& page, const std::string& bytes) const {
    std::filesystem::create_directories(file(page).parent_path());
    std::ofstream(file(page), std::ios::binary) << bytes;
  }

  ScratchDir root_;
};

}  // namespace wiki::testing
