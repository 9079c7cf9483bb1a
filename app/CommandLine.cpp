/*
 * Turns the program's argument list into a CommandLine, and supplies the help and version text for
 * the modes that only print. Parsing walks the arguments once, left to right. Each mode option
 * passes through a guard that rejects a second, different mode, while --json and --data-dir can be
 * added to any mode. Options that take values consume the arguments after them. A bad command line
 * ends in std::invalid_argument carrying a Russian message meant for the user.
 */
#include "app/CommandLine.h"

#include <stdexcept>

#include "common/Version.h"

namespace talver {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  // Separates a mode the user chose from the default Window, so repeating the same option ("--once
  // --once") passes, but "--once --status" throws.
  bool modeGiven = false;
  const auto setMode = [&](RunMode mode, const std::string& option) {
    if (modeGiven && result.mode != mode) {
      throw std::invalid_argument("параметр " + option + " нельзя сочетать с другим режимом");
    }
    result.mode = mode;
    modeGiven = true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Consumes the next argument by advancing i, so the loop's own ++i lands on the following
    // option. An empty or missing next argument is an error. Example: {"--copy-database", "a",
    // "b"} moves i from 0 to 1 to 2, and the loop ends at 3.
    const auto value = [&]() -> std::string {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        throw std::invalid_argument("параметру " + argument + " нужно значение");
      }
      return arguments[++i];
    };
    if (argument == "--headless") {
      setMode(RunMode::Headless, argument);
    } else if (argument == "--once") {
      setMode(RunMode::Once, argument);
    } else if (argument == "--run-now") {
      setMode(RunMode::RunNow, argument);
    } else if (argument == "--status") {
      setMode(RunMode::Status, argument);
    } else if (argument == "--json") {
      result.json = true;
    } else if (argument == "--version") {
      setMode(RunMode::Version, argument);
    } else if (argument == "--help" || argument == "-h") {
      setMode(RunMode::Help, argument);
    } else if (argument == "--create-database") {
      setMode(RunMode::CreateDatabase, argument);
      result.databaseToCreate = value();
    } else if (argument == "--copy-database") {
      setMode(RunMode::CopyDatabase, argument);
      result.copyFrom = value();
      result.copyTo = value();
    } else if (argument == "--upgrade-database") {
      setMode(RunMode::UpgradeDatabase, argument);
      // The upgrade target shares the databaseToCreate field with --create-database; the mode
      // tells them apart.
      result.databaseToCreate = value();
    } else if (argument == "--data-dir") {
      // Given twice, the last --data-dir wins.
      result.dataDir = std::filesystem::path(value());
    } else {
      throw std::invalid_argument("неизвестный параметр: " + argument);
    }
  }
  // Checked only after the loop, so the order does not matter: "--json --status" is accepted just
  // like "--status --json".
  if (result.json && result.mode != RunMode::Status) {
    throw std::invalid_argument("параметр --json относится только к --status");
  }
  return result;
}

std::string UsageText(bool windowBuiltIn) {
  // windowBuiltIn changes only the line for running with no mode; every other line is fixed text.
  return std::string("Использование: talver [режим] [--data-dir КАТАЛОГ]\n") +
         (windowBuiltIn
              ? "  (без режима)               окно оператора\n"
              : "  (без режима)               окно оператора (в эту сборку не встроено)\n") +
         "  --headless                 сервер без окна; завершение по SIGTERM/SIGINT\n"
         "  --once                     один цикл загрузки и выход\n"
         "  --run-now                  цикл загрузки сейчас у сервера, работающего с папкой\n"
         "                             данных (SIGUSR1); код 1, если такого нет\n"
         "  --status [--json]          состояние источников (только чтение; можно рядом с\n"
         "                             работающим сервером); код 0, если все свежие\n"
         "  --data-dir КАТАЛОГ         каталог базы, журнала, Tmp и talver.INI\n"
         "                             (по умолчанию каталог программы)\n"
         "  --create-database ФАЙЛ     создать поставляемую базу данных (файл SQLite или\n"
         "                             адрес postgresql://пользователь@сервер:порт/база)\n"
         "  --upgrade-database ФАЙЛ    добавить в базу недостающие таблицы\n"
         "  --copy-database ИЗ В       перенести все таблицы из одной базы в другую, только\n"
         "                             что созданную (файл SQLite или postgresql://…)\n"
         "  --version                  версия программы\n"
         "  --help                     эта справка\n"
         "Код завершения: 0 - работа выполнена (--once: цикл прошёл, что бы ни дали\n"
         "источники); 1 - запуск не удался (база, папка данных, файл настроек) или папка\n"
         "данных уже занята другим сервером; 2 - неверная командная строка. --status: 0,\n"
         "если данные всех загружаемых источников свежие, иначе 1.\n";
}

// Appends the compiled-in kVersionNumbers after the word "Версия".
std::string VersionText() {
  return std::string("Версия ") + kVersionNumbers;
}

}  // namespace talver
