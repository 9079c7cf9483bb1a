// The command line of the talver program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talver {

enum class RunMode {
  Window,
  Headless,
  Once,
  Status,
  CopyDatabase,
  CreateDatabase,
  UpgradeDatabase,
  RunNow,
  Version,
  Help
};

struct CommandLine {
  RunMode mode = RunMode::Window;
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path databaseToCreate;  // or to upgrade
  bool json = false;                       // --status as JSON
  std::string copyFrom, copyTo;            // --copy-database
};

// Throws std::invalid_argument with a message for the user on a bad command line.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The options; a build without the window says so where the window would be.
std::string UsageText(bool windowBuiltIn);

// "Версия 5.0.0.10", from the version the build compiled in.
std::string VersionText();

}  // namespace talver
