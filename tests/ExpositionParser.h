// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A strict reader of the metrics text format, for tests: every line is a
// "# HELP name text", a "# TYPE name gauge" or a sample "name{label="value",...}
// number"; names and label names valid, label values escaped, each metric's
// samples together under its own HELP and TYPE, the text ending with a
// newline. Problems are collected, not thrown, so a test names them all.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

struct ExpositionSample {
  std::string name;
  std::map<std::string, std::string> labels;  // values unescaped
  double value = 0;
};

struct Exposition {
  std::vector<ExpositionSample> samples;
  std::vector<std::string> problems;

  // The samples of `name` whose labels include `match`.
  std::vector<ExpositionSample> Find(const std::string& name,
                                     const std::map<std::string, std::string>& match = {}) const {
    std::vector<ExpositionSample> found;
    for (const ExpositionSample& s : samples) {
      if (s.name != name) continue;
      bool all = true;
      for (const auto& [k, v] : match) {
        const auto it = s.labels.find(k);
        all = all && it != s.labels.end() && it->second == v;
      }
      if (all) found.push_back(s);
    }
    return found;
  }
};

// A metric name ([a-zA-Z_:][a-zA-Z0-9_:]*) or, without the colon, a label
// name ([a-zA-Z_][a-zA-Z0-9_]*).
inline bool IsExpositionName(const std::string& s, bool colon) {
  const auto letter = [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colon && c == ':');
  };
  if (s.empty() || !letter(s[0])) return false;
  for (const char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

inline Exposition ParseExposition(const std::string& text) {
  Exposition e;
  if (text.empty() || text.back() != '\n') e.problems.push_back("does not end with a newline");
  std::string current;             // the metric whose lines are running
  std::set<std::string> finished;  // metrics whose lines are over
  std::set<std::string> helped, typed;
  std::set<std::string> series;  // name and labels of every sample so far
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::string where = "line " + std::to_string(++number) + " '" + line + "': ";
    const auto enter = [&](const std::string& name) {
      if (name == current) return;
      if (!current.empty()) finished.insert(current);
      if (finished.count(name)) e.problems.push_back(where + name + "'s lines are not together");
      current = name;
    };
    if (line.rfind("# ", 0) == 0) {
      // "# HELP name text" or "# TYPE name kind": the name is a word of one
      // or more characters other than a blank, then one blank.
      const auto name_after = [&](const char* head, std::string& name, std::string& rest) {
        const std::size_t n = std::char_traits<char>::length(head);
        if (line.compare(0, n, head) != 0) return false;
        const std::size_t blank = line.find(' ', n);
        if (blank == std::string::npos || blank == n) return false;
        name = line.substr(n, blank - n);
        rest = line.substr(blank + 1);
        return true;
      };
      std::string name, rest;
      if (name_after("# HELP ", name, rest) && rest.find('\r') == std::string::npos) {
        if (!IsExpositionName(name, true)) e.problems.push_back(where + "bad name");
        const std::string& help = rest;
        for (std::size_t i = 0; i < help.size(); ++i)
          if (help[i] == '\\' &&
              (i + 1 == help.size() || (help[i + 1] != '\\' && help[i + 1] != 'n')))
            e.problems.push_back(where + "bad escape in help");
          else if (help[i] == '\\')
            ++i;
        enter(name);
        if (!helped.insert(name).second) e.problems.push_back(where + "second HELP");
      } else if (name_after("# TYPE ", name, rest) && !rest.empty() &&
                 std::all_of(rest.begin(), rest.end(),
                             [](char c) { return c >= 'a' && c <= 'z'; })) {
        enter(name);
        if (rest != "gauge") e.problems.push_back(where + "type is not gauge");
        if (!typed.insert(name).second) e.problems.push_back(where + "second TYPE");
      } else {
        e.problems.push_back(where + "a comment that is neither HELP nor TYPE");
      }
      continue;
    }
    // A sample: name, optional labels, one blank, the value.
    ExpositionSample s;
    std::size_t i = 0;
    while (i < line.size() && line[i] != '{' && line[i] != ' ') ++i;
    s.name = line.substr(0, i);
    if (!IsExpositionName(s.name, true)) {
      e.problems.push_back(where + "bad metric name");
      continue;
    }
    if (i < line.size() && line[i] == '{') {
      ++i;
      bool ok = true;
      while (ok && i < line.size() && line[i] != '}') {
        const std::size_t eq = line.find('=', i);
        if (eq == std::string::npos) {
          ok = false;
          break;
        }
        const std::string label = line.substr(i, eq - i);
        if (!IsExpositionName(label, false)) ok = false;
        i = eq + 1;
        if (i >= line.size() || line[i] != '"') {
          ok = false;
          break;
        }
        ++i;
        std::string value;
        for (; i < line.size() && line[i] != '"'; ++i) {
          if (line[i] != '\\') {
            value += line[i];
            continue;
          }
          if (++i == line.size()) break;
          if (line[i] == '\\')
            value += '\\';
          else if (line[i] == '"')
            value += '"';
          else if (line[i] == 'n')
            value += '\n';
          else
            ok = false;
        }
        if (i >= line.size()) {
          ok = false;
          break;
        }
        ++i;  // the closing quote
        if (!s.labels.emplace(label, value).second) ok = false;
        if (i < line.size() && line[i] == ',') ++i;
      }
      if (!ok || i >= line.size()) {
        e.problems.push_back(where + "bad labels");
        continue;
      }
      ++i;  // '}'
    }
    if (i >= line.size() || line[i] != ' ') {
      e.problems.push_back(where + "no blank before the value");
      continue;
    }
    const std::string value = line.substr(i + 1);
    const char* first = value.data();
    const char* last = first + value.size();
    const auto parsed = std::from_chars(first, last, s.value);
    if (value.empty() || parsed.ec != std::errc() || parsed.ptr != last)
      e.problems.push_back(where + "value is no number");
    enter(s.name);
    std::string key = s.name;
    for (const auto& [k, v] : s.labels) key += "\n" + k + "=" + v;
    if (!series.insert(key).second) e.problems.push_back(where + "the same series twice");
    if (!helped.count(s.name) || !typed.count(s.name))
      e.problems.push_back(where + "sample before its HELP and TYPE");
    e.samples.push_back(std::move(s));
  }
  return e;
}

}  // namespace testing_support
