// The log line format and the fixed filter, through a captured sink.
#include "desktop/runtime/logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "support/index_fixture.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/log_targets.h"
#include "wiki_engine/records/reindex_report.h"

namespace wiki {
namespace {

// Formats one message directly, without a logger or sink, so no level filter applies and the fixed
// time makes the result repeatable. The 12345 microseconds must print as .012345, padded to six
// digits.
std::string formatted(bool colours, spdlog::level::level_enum level, std::string_view target,
                      std::string_view message) {
  // 2026-12-15T03:59:28.012345Z
  const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1797307168) +
                                                          std::chrono::microseconds(12345));
  // The message object holds views of the target and text, not copies; both outlive the formatting
  // below.
  spdlog::details::log_msg msg(time, spdlog::source_loc{}, target, level, message);
  spdlog::memory_buf_t out;
  make_log_formatter(colours)->format(msg, out);
  return fmt::to_string(out);
}

// Level names are right-aligned to five characters, so INFO and WARN follow two spaces. Critical
// has no name of its own and prints as ERROR. In the coloured lines the padding falls inside the
// colour codes.
TEST(LogFormat, OneLineWithUtcTimeLevelTargetAndMessage) {
  struct Case {
    bool colours;
    spdlog::level::level_enum level;
    std::string line;
  };
  const std::string ts = "2026-12-15T03:59:28.012345Z";
  const std::vector<Case> cases = {
      {false, spdlog::level::trace, ts + " TRACE wiki_engine: a=1 b"},
      {false, spdlog::level::debug, ts + " DEBUG wiki_engine: a=1 b"},
      {false, spdlog::level::info, ts + "  INFO wiki_engine: a=1 b"},
      {false, spdlog::level::warn, ts + "  WARN wiki_engine: a=1 b"},
      {false, spdlog::level::err, ts + " ERROR wiki_engine: a=1 b"},
      {false, spdlog::level::critical, ts + " ERROR wiki_engine: a=1 b"},
      {true, spdlog::level::warn,
       "\x1b[2m" + ts + "\x1b[0m \x1b[33m WARN\x1b[0m \x1b[2mwiki_engine:\x1b[0m a=1 b"},
      {true, spdlog::level::err,
       "\x1b[2m" + ts + "\x1b[0m \x1b[31mERROR\x1b[0m \x1b[2mwiki_engine:\x1b[0m a=1 b"},
  };
  // The formatter ends the line itself, so the newline is added here and not in each table row.
  for (const Case& c : cases) {
    EXPECT_EQ(formatted(c.colours, c.level, "wiki_engine", "a=1 b"), c.line + "\n")
        << c.colours << " " << c.level;
  }
}

// The value's meaning is not interpreted: "0" and a single space switch colours off just as "1"
// does. A null pointer, an empty string and bytes that are not valid UTF-8 leave them on.
TEST(LogFormat, ColoursOffOnlyForANonEmptyValidNoColor) {
  EXPECT_TRUE(log_colours_wanted(nullptr));
  EXPECT_TRUE(log_colours_wanted(""));
  EXPECT_TRUE(log_colours_wanted("\xff\xfe"));
  EXPECT_FALSE(log_colours_wanted("1"));
  EXPECT_FALSE(log_colours_wanted(" "));
  EXPECT_FALSE(log_colours_wanted("0"));
}

class LogFilter : public ::testing::Test {
 protected:
  // The sink keeps a reference to captured_, not a copy, so lines() sees what has been written so
  // far, and nothing may be logged through this sink once the fixture is gone.
  void install(spdlog::level::level_enum floor) {
    install_logging({std::make_shared<spdlog::sinks::ostream_sink_mt>(captured_), false, floor});
  }
  // The lines logged so far without their time stamps.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(captured_.str());
    // Cuts up to and including the first space, which ends the time stamp. The padding of a
    // shorter level name remains, so an INFO line starts with a space in the expected lists.
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }
  // The one-letter messages tell which levels got through. Warn passes under both floors used in
  // these tests, so each target leaves at least one line.
  void log_every_level(std::string_view target) {
    auto logger = target_logger(target);
    logger->trace("t");
    logger->debug("d");
    logger->info("i");
    logger->warn("w");
  }

  std::ostringstream captured_;
};

TEST_F(LogFilter, DebugForEngineAndCommandsInfoForEveryOtherTarget) {
  // Trace is the lowest floor, so what is missing from the output was held back by the target's
  // own level.
  install(spdlog::level::trace);
  log_every_level(kEngineLogTarget);
  log_every_level(kCommandsLogTarget);
  log_every_level(kDesktopLogTarget);
  log_every_level("some_library");
  // The default logger writes under the engine's name and at its level, so this debug line is
  // kept.
  spdlog::debug("through the default");
  // Lines appear in the order they were logged. No trace line is listed, even with the floor at
  // trace: the floor can raise a target's level but does not lower it.
  const std::vector<std::string> expected = {
      "DEBUG wiki_engine: d",
      " INFO wiki_engine: i",
      " WARN wiki_engine: w",
      "DEBUG wiki_commands: d",
      " INFO wiki_commands: i",
      " WARN wiki_commands: w",
      " INFO diduraziv_desktop_lib: i",
      " WARN diduraziv_desktop_lib: w",
      " INFO some_library: i",
      " WARN some_library: w",
      "DEBUG wiki_engine: through the default",
  };
  EXPECT_EQ(lines(), expected);
}

// Warn lies above both the debug and the info defaults, so the engine and the other targets end up
// with the same single line.
TEST_F(LogFilter, FloorRaisesEveryTarget) {
  install(spdlog::level::warn);
  log_every_level(kEngineLogTarget);
  log_every_level(kDesktopLogTarget);
  // This name is first asked for after set-up, and the floor must still hold for it.
  log_every_level("another_library");
  const std::vector<std::string> expected = {
      " WARN wiki_engine: w",
      " WARN diduraziv_desktop_lib: w",
      " WARN another_library: w",
  };
  EXPECT_EQ(lines(), expected);
}

// The engine writes its ingest warnings through the logger it finds under
// its own target; set-up must have registered it, or the line would come
// out under the default logger's name.
TEST_F(LogFilter, EngineTargetsAreRegisteredAtTheEngineLevel) {
  install(spdlog::level::trace);
  testing::TestWiki wiki;
  // The byte FF can never occur in valid UTF-8, so the rescan has to skip this file. The temporary
  // stream closes here, before the index is built.
  std::ofstream(wiki.root() / "c\xFF.md") << "text\n";
  // A skipped file is a warning, not a failure of the rebuild.
  ASSERT_TRUE(rebuild_index(wiki.index()).ok());
  log_every_level(kIngestLogTarget);
  const std::string target(kIngestLogTarget);
  // A superset match allows for other lines from the rebuild. The bad byte is expected as the
  // replacement character U+FFFD, and the debug line shows that this target has the engine's level
  // and not the info level of unlisted targets.
  EXPECT_THAT(lines(), ::testing::IsSupersetOf({
                           " WARN " + target +
                               ": wiki rescan skipped a file whose name is not valid UTF-8: " +
                               (wiki.root() / "c\uFFFD.md").string(),
                           "DEBUG " + target + ": d",
                           " INFO " + target + ": i",
                       }));
}

}  // namespace
}  // namespace wiki
