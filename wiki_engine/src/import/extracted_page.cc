/*
 * Turns extracted Markdown into page text in one pass over its lines. A line goes to an open
 * fence, to a candidate begun by a lone bracket, or to a plain chunk, and a chunk is flushed
 * before a fence or candidate opens, so at most one of the three holds lines and the output keeps
 * source order. What is held back is judged by looks_like_json when it is complete, then written
 * with or without a json label.
 */
#include "import/extracted_page.h"

#include <optional>

#include "util/unicode_case.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

using Lines = std::vector<std::string>;

bool starts_with_fence(std::string_view t) { return t.starts_with("```") || t.starts_with("~~~"); }

// The first quoted string of the trimmed line is followed by a colon.
bool has_key(std::string_view t) {
  // The line {"a": 1} has a key; ["a", "b"] has none, because a comma follows its first quoted
  // string.
  const size_t open = t.find('"');
  if (open == std::string_view::npos) return false;
  const size_t close = t.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  return trim_unicode(t.substr(close + 1)).starts_with(":");
}

// The text must not be empty, since its first and last characters are read; looks_like_json drops
// blank lines first. A bare 12 fails the test, while 12, passes by its comma.
bool is_structural(std::string_view t) {
  const char first = t.front(), last = t.back();
  auto bracket = [](char c) { return c == '{' || c == '}' || c == '[' || c == ']'; };
  return bracket(first) || first == '"' || bracket(last) || last == ',' ||
         t.find("//") != std::string_view::npos;
}

// Open means the candidate needs more lines; Complete and Mismatch both end it.
enum class Scan { Open, Complete, Mismatch };

// Walks the candidate's lines as one stream of characters.
Scan scan_candidate(const Lines& lines) {
  // Quote and escape state carries over from one line to the next, so a bracket inside a string
  // that spans lines is not counted.
  bool in_string = false, escape = false, key = false, second_line = false;
  std::string stack;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = trim_unicode(lines[i]);
    if (i >= 1 && !t.empty()) second_line = true;
    if (has_key(t)) key = true;
    for (char c : lines[i]) {
      if (escape) {
        escape = false;
      } else if (in_string && c == '\\') {
        escape = true;
      } else if (c == '"') {
        in_string = !in_string;
      } else if (in_string) {
      } else if (c == '[' || c == '{') {
        stack.push_back(c);
      } else if (c == ']' || c == '}') {
        const char opener = c == ']' ? '[' : '{';
        // For "[ }" the closer wants "{" but the stack top is "[", so no later line could balance
        // the candidate.
        if (stack.empty() || stack.back() != opener) return Scan::Mismatch;
        stack.pop_back();
      }
    }
  }
  // With the lines {, "a": 1 and }, the scan is Open after the second, as the stack still holds
  // the brace, and Complete after the third. A lone { "a": 1 } stays Open until another line with
  // text follows.
  return key && second_line && stack.empty() && !in_string ? Scan::Complete : Scan::Open;
}

void append(Lines& out, const Lines& lines) { out.insert(out.end(), lines.begin(), lines.end()); }

void flush_chunk_fenced_if_json(Lines& out, const Lines& lines) {
  if (lines.empty()) return;
  // Complete brackets are not enough: a candidate that fails this stricter test is written back
  // unchanged, without a fence.
  if (!looks_like_json(lines)) {
    append(out, lines);
    return;
  }
  out.push_back("```json");
  append(out, lines);
  out.push_back("```");
}

void push_chunk_fenced_if_json(Lines& out, Lines& chunk) {
  flush_chunk_fenced_if_json(out, chunk);
  chunk.clear();
}

// The opening line of a closed fence, labelled json when its body is JSON
// and its info string names no language.
std::string relabelled_opening(const std::string& opening, const Lines& body) {
  const std::string_view trimmed = trim_unicode(opening);
  // The trimmed view points into the opening string, so the distance between the two starts is the
  // indent's length.
  const std::string_view indent(opening.data(),
                                static_cast<size_t>(trimmed.data() - opening.data()));
  const std::string_view u(trimmed.data(), opening.size() - indent.size());
  const std::string_view marker = u.starts_with("~~~") ? "~~~" : "```";
  // A fence of four marker characters leaves the fourth as the first word, which counts as a
  // label, so that opening is returned unchanged.
  std::vector<std::string_view> words = split_unicode_whitespace(u.substr(3));
  const bool plain = !words.empty() && (equals_ignoring_ascii_case(words[0], "plain") ||
                                        equals_ignoring_ascii_case(words[0], "text"));
  // A first word starting with "^" is not taken for a language: "~~~ ^a1" becomes "~~~json ^a1",
  // and "~~~text ^a1" gives the same once its label is dropped.
  const bool unlabelled = words.empty() || words[0].starts_with("^") || plain;
  if (!unlabelled || !looks_like_json(body)) return opening;
  if (plain) words.erase(words.begin());
  std::string line = std::string(indent) + std::string(marker) + "json";
  for (std::string_view word : words) line += " " + std::string(word);
  return line;
}

// The opening line is held back because its label depends on the body, which is known only at the
// closing line.
struct OpenFence {
  std::string opening;
  Lines body;
};

}  // namespace

bool looks_like_json(const Lines& lines) {
  std::vector<std::string_view> kept;
  for (const std::string& line : lines) {
    const std::string_view t = trim_unicode(line);
    if (!t.empty()) kept.push_back(t);
  }
  if (kept.empty()) return false;
  for (std::string_view t : kept) {
    if (t.starts_with("#") || t.starts_with("|") || t.find("::") != std::string_view::npos)
      return false;
  }
  if (!kept.front().starts_with("{") && !kept.front().starts_with("[")) return false;
  bool key = false;
  size_t brackets = 0;
  for (std::string_view t : kept) {
    key |= has_key(t);
    if (!is_structural(t)) return false;
    for (char c : t) brackets += c == '{' || c == '}' || c == '[' || c == ']';
  }
  // Two lines or more need just a key, and blank lines count here. A single line also needs two
  // brackets: { "a": 1 } passes, { "a": 1, does not.
  return key && (lines.size() > 1 || brackets >= 2);
}

std::string render_extracted_page(std::string_view source_name, std::string_view raw_file_name,
                                  std::string_view method, std::string_view format,
                                  std::string_view markdown) {
  Lines out, chunk;
  std::optional<Lines> candidate;
  std::optional<OpenFence> fence;
  for (std::string_view view : split_lines(markdown)) {
    std::string line(view);
    // This view points into line, so the branches test it before they move line away.
    const std::string_view t = trim_unicode(line);
    if (fence) {
      if (starts_with_fence(t)) {
        out.push_back(relabelled_opening(fence->opening, fence->body));
        append(out, fence->body);
        out.push_back(std::move(line));
        fence.reset();
      } else {
        fence->body.push_back(std::move(line));
      }
    } else if (candidate) {
      // Blank lines and fence markers are collected too, so a candidate that never balances runs
      // to the end of the text.
      candidate->push_back(std::move(line));
      if (scan_candidate(*candidate) != Scan::Open) {
        flush_chunk_fenced_if_json(out, *candidate);
        candidate.reset();
      }
    } else if (t.empty()) {
      // A blank line ends the chunk, so plain text is judged paragraph by paragraph.
      push_chunk_fenced_if_json(out, chunk);
      out.push_back(std::move(line));
    } else if (starts_with_fence(t)) {
      push_chunk_fenced_if_json(out, chunk);
      fence = OpenFence{std::move(line), {}};
    } else if (t == "{" || t == "[" || t.starts_with("{ ") || t.starts_with("[ ")) {
      push_chunk_fenced_if_json(out, chunk);
      candidate = Lines{std::move(line)};
    } else {
      chunk.push_back(std::move(line));
    }
  }
  push_chunk_fenced_if_json(out, chunk);
  if (candidate) flush_chunk_fenced_if_json(out, *candidate);
  // A fence left open at the end is written back as it came, with no new label and no closing
  // line.
  if (fence) {
    out.push_back(fence->opening);
    append(out, fence->body);
  }

  std::string page = "# Extracted from ";
  page += source_name;
  page += "\n\nsource:: ";
  page += raw_file_name;
  page += "\nmethod:: ";
  page += method;
  page += "\nformat:: ";
  page += format;
  page += "\n\n## Extracted Content\n\n";
  page += join_lines(out, markdown.ends_with('\n'));
  return page;
}

}  // namespace wiki
