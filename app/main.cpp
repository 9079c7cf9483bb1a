// Process entry of talver: parses the command line and starts the chosen front-end.
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/InstanceLock.h"
#include "app/StatusCommand.h"
#include "app/headless/Service.h"
#ifdef TALVER_WITH_GUI
#include "app/gui/GuiDisplay.h"
#endif
#include "db/Catalogue.h"
#include "db/Copy.h"
#include "db/Schema.h"
#include "net/Fetcher.h"
#include "services/Config.h"

namespace {

#ifdef TALVER_WITH_GUI
// Tells UsageText whether to offer the operator window, and decides what a Window request does at
// the end of main.
constexpr bool kWindowBuiltIn = true;
#else
constexpr bool kWindowBuiltIn = false;
#endif

// Reads /proc/self/exe. If that link cannot be read, it falls back to the working directory, so
// the result then depends on where the program was started.
std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : executable.parent_path();
}

#ifdef TALVER_WITH_GUI
// The manual ships with the program: DOC beside the executable in a build, the package's doc
// folder once installed; whatever the data folder.
std::filesystem::path ManualFolder() {
  // The installed folder is chosen only when Ionos.pdf is missing beside the executable and
  // present there. If neither folder has it, DOC beside is returned.
  const auto beside = ExecutableFolder() / "DOC";
  const auto installed = ExecutableFolder().parent_path() / "share" / "doc" / "talver";
  if (!std::filesystem::exists(beside / "Ionos.pdf") &&
      std::filesystem::exists(installed / "Ionos.pdf")) {
    return installed;
  }
  return beside;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace talver;
  // Numbers on screen follow the operator's locale in every front-end, as the window's do.
  std::setlocale(LC_ALL, "");
  // A bad command line prints the error and the usage, then exits with 2, before anything else is
  // set up.
  CommandLine commandLine;
  try {
    commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::cerr << "talver: " << error.what() << "\n" << UsageText(kWindowBuiltIn);
    return 2;
  }
  // The program folder defaults to the executable's folder. A given data folder replaces it, made
  // absolute, and must be an existing directory or the process exits with 2.
  EngineOptions options;
  options.programFolder = ExecutableFolder();
  if (commandLine.dataDir) {
    std::error_code error;
    options.programFolder = std::filesystem::absolute(*commandLine.dataDir, error);
    if (error || !std::filesystem::is_directory(options.programFolder)) {
      std::cerr << "talver: нет каталога данных " << commandLine.dataDir->string() << "\n";
      return 2;
    }
  }
  // Done once, before any mode runs, so every front-end that fetches finds curl ready.
  InitialiseCurl();
  // Exit codes: 0 on success, 1 when the requested operation failed, 2 for a command line or build
  // that cannot serve the request.
  switch (commandLine.mode) {
    case RunMode::Help:
      std::cout << UsageText(kWindowBuiltIn);
      return 0;
    case RunMode::Version:
      std::cout << "talver " << VersionText() << "\n";
      return 0;
    case RunMode::CreateDatabase:
      try {
        CreateDatabase(commandLine.databaseToCreate);
      } catch (const std::exception& error) {
        std::cerr << "talver: не удалось создать базу данных: " << error.what() << "\n";
        return 1;
      }
      return 0;
    case RunMode::UpgradeDatabase:
      try {
        // The stations a user added in the data folder's settings get their tables too.
        const Config config = ReadConfig(Settings(SettingsFileIn(options.programFolder)));
        // Returns the names of the tables it created; an empty list means nothing was missing.
        const auto created = UpgradeDatabase(commandLine.databaseToCreate,
                                             ReadAddedStations(config.giro.stations).stations);
        if (created.empty()) {
          std::cout << "talver: в базе есть все таблицы\n";
        }
        for (const auto& table : created) {
          std::cout << "talver: создана таблица " << table << "\n";
        }
      } catch (const std::exception& error) {
        std::cerr << "talver: не удалось дополнить базу данных: " << error.what() << "\n";
        return 1;
      }
      return 0;
    case RunMode::CopyDatabase:
      try {
        // The stations added in the data folder's settings go with the catalogue's.
        const Config config = ReadConfig(Settings(SettingsFileIn(options.programFolder)));
        // The callback prints each table as it is copied, flushed so progress shows while the copy
        // runs.
        CopyDatabase(commandLine.copyFrom, commandLine.copyTo,
                     ReadAddedStations(config.giro.stations).stations,
                     [](const CopiedTable& table) {
                       std::cout << "talver: " << table.name << ": " << table.rows << " строк\n"
                                 << std::flush;
                     });
      } catch (const std::exception& error) {
        std::cerr << "talver: база не перенесена: " << error.what() << "\n";
        return 1;
      }
      std::cout << "talver: база перенесена\n";
      return 0;
    case RunMode::Once:
      return RunOnce(options);
    case RunMode::RunNow: {
      // Asks the server that holds the instance lock on this folder to start a cycle by sending
      // SIGUSR1. No holder and a failed kill both report that no server runs.
      const auto holder = InstanceLock::Holder(options.programFolder);
      if (!holder || kill(*holder, SIGUSR1) != 0) {
        std::cerr << "talver: для папки " << options.programFolder.string()
                  << " сервер не запущен\n";
        return 1;
      }
      std::cout << "talver: цикл загрузки запрошен у сервера (pid " << *holder << ")\n";
      return 0;
    }
    case RunMode::Status:
      return RunStatus(options.programFolder, commandLine.json, std::cout, std::cerr);
    case RunMode::Headless:
      return RunHeadless(argc, argv, options);
    // Window leaves the switch for the code below. Without the window built in, that code prints a
    // hint and exits with 2.
    case RunMode::Window:
      break;
  }
#ifdef TALVER_WITH_GUI
  return RunWindow(argc, argv, options, ManualFolder());
#else
  std::cerr << "talver: окно оператора в эту сборку не встроено; запустите talver --headless "
               "(сервер) или talver --once (один цикл)\n"
            << UsageText(kWindowBuiltIn);
  return 2;
#endif
}
