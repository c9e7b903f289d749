// lexara-cli as the core tests run it: through the shell, on a data folder,
// with what it writes kept outside that folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace lexara::test {

struct CliResult {
  int status;  // the exit status; -1 when it did not exit
  std::string out, err;
};

// s as one word of a shell command line.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs `lexara-cli --data-dir folder ARGS...` with `input` on its standard
// input.
inline CliResult RunCli(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& input = "") {
  ScratchDir io;
  WriteFile(io.File("stdin"), input);
  std::string cmd = ShellQuote(LEXARA_CLI_PATH) + " --data-dir " + ShellQuote(folder);
  for (const auto& a : args) {
    cmd += " ";
    cmd += ShellQuote(a);
  }
  cmd += " <";
  cmd += ShellQuote(io.File("stdin"));
  cmd += " >";
  cmd += ShellQuote(io.File("stdout"));
  cmd += " 2>";
  cmd += ShellQuote(io.File("stderr"));
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(io.File("stdout")),
          ReadFile(io.File("stderr"))};
}

inline CliResult RunCli(const ScratchDir& folder, const std::vector<std::string>& args,
                        const std::string& input = "") {
  return RunCli(folder.path(), args, input);
}

// The lines of the output, each one JSON object.
inline std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace lexara::test
