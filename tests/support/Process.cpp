/*
 * Starts the talver executable for end-to-end tests, either to completion through a shell pipeline
 * or as a forked background process whose output goes to a file. Run builds one shell command with
 * locale, time zone, optional timeout and faketime preload, and collects the output through popen.
 * BackgroundTalver puts the child in its own process group so that Signal and Stop reach each
 * process in it, and it keeps the exit code once waitpid reaps the child. The other helpers write
 * a settings file pointing at local servers, read the journal and poll conditions.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/Files.h"
#include "services/Journal.h"
#include "services/Settings.h"

namespace talver::testing {

namespace {

// Wraps text in single quotes for the shell and replaces each ' with '\'' so that the shell
// rejoins it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Debian's libfaketime, wherever the architecture puts it.
std::string FaketimeLibrary() {
  for (const char* library : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                              "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                              "/usr/lib/faketime/libfaketime.so.1"}) {
    if (std::filesystem::exists(library)) {
      return library;
    }
  }
  // Falls back to the bare name, which the dynamic loader then looks up on its own search path.
  return "libfaketime.so.1";
}

ProcessResult Run(const std::vector<std::string>& arguments, const std::string& fakeTime,
                  const std::string& timeZone, int limitSeconds, const std::string& errors) {
  std::string command = "LC_ALL=C.UTF-8 TZ=" + Quote(timeZone) + " ";
  if (limitSeconds > 0) {
    command += "timeout -s KILL " + std::to_string(limitSeconds) + " ";
  }
  if (!fakeTime.empty()) {
    // The library alone: the faketime program leaves its semaphore behind when timeout kills
    // it, and a later one that gets the same pid refuses to start.
    command += "LD_PRELOAD=" + Quote(FaketimeLibrary()) + " FAKETIME=" + Quote("@" + fakeTime) +
               " FAKETIME_DONT_FAKE_MONOTONIC=1 ";
  }
  command += Quote(TALVER_EXECUTABLE);
  for (const auto& argument : arguments) {
    command += " " + Quote(argument);
  }
  // `errors` is the shell redirection for standard error: "2>&1" merges it into the captured
  // output, and "2>/dev/null" drops it.
  command += " " + errors;
  ProcessResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    // A failed popen returns the default result: exit code -1 and empty output.
    return result;
  }
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), read);
  }
  const int status = pclose(pipe);
  // WEXITSTATUS holds only for a normal exit; a death by signal reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // timeout -s KILL exits with 128 + 9 = 137 when it kills the program, so that status becomes -1.
  // A program that itself exits with 137 under a limit is reported the same way.
  if (limitSeconds > 0 && result.exitCode == 137) {
    result.exitCode = -1;  // killed by timeout
  }
  return result;
}

}  // namespace

ProcessResult RunTalver(const std::vector<std::string>& arguments, const std::string& fakeTime,
                        const std::string& timeZone, int limitSeconds) {
  return Run(arguments, fakeTime, timeZone, limitSeconds, "2>&1");
}

ProcessResult RunTalverOutput(const std::vector<std::string>& arguments,
                              const std::string& fakeTime) {
  return Run(arguments, fakeTime, "UTC", 0, "2>/dev/null");
}

BackgroundTalver::BackgroundTalver(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& output, const std::string& fakeTime,
                                   const ChildSetup& setup)
    : output_(output) {
  pid_ = fork();
  if (pid_ == 0) {
    // The child dies with the test process. setpgid makes it the leader of its own group, so that
    // kill(-pid_) reaches it and everything it starts.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    // The output file is truncated and receives both standard output and standard error.
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    for (const auto& [name, value] : setup.environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    struct stat file {};
    // The value is the output file's "st_dev:st_ino" from fstat, for example "2049:131077".
    if (setup.journalStream && fstat(fd, &file) == 0) {
      setenv("JOURNAL_STREAM",
             (std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino)).c_str(), 1);
    }
    // argv holds pointers into these strings, so they must live until execvp.
    std::vector<std::string> copies;
    if (!fakeTime.empty()) {
      // The library faketime preloads, without the faketime program, which would run the
      // program as its own child: a signal must reach the program itself.
      setenv("LD_PRELOAD", FaketimeLibrary().c_str(), 1);
      setenv("FAKETIME", ("@" + fakeTime).c_str(), 1);
      setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    }
    copies.emplace_back(setup.executable);
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : copies) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // TZ and LC_ALL are set after setup.environment, so they override any value given there.
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // execvp searches PATH when the executable name has no slash; if it fails, the child exits
    // with 127.
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

BackgroundTalver::~BackgroundTalver() {
  if (pid_ > 0) {
    Stop(SIGKILL);
  }
}

std::string BackgroundTalver::Output() const {
  try {
    return ReadFileText(output_);
  } catch (const std::exception&) {
    return {};
  }
}

bool BackgroundTalver::WaitForOutput(const std::string& text, int seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Rereads the whole output file every 50 ms; a file that cannot be read counts as empty through
  // Output.
  while (Output().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void BackgroundTalver::Signal(int signal) const {
  // A negative pid signals the whole process group made in the child.
  kill(-pid_, signal);
}

bool BackgroundTalver::Running() {
  int status = 0;
  if (pid_ <= 0) {
    return false;
  }
  // WNOHANG gives 0 while the child lives. Once it is reaped, its exit code is kept for a later
  // Stop and pid_ becomes -1.
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    return true;
  }
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

int BackgroundTalver::Stop(int signal) {
  // A child already reaped by Running, or never started, returns the stored code, which stays -1
  // unless Running saw an exit.
  if (pid_ <= 0) {
    return exitCode_;
  }
  kill(-pid_, signal);
  int status = 0;
  // Blocks until the group leader ends.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteLocalSettings(const std::filesystem::path& dataDir, int httpPort, int ftpPort,
                        const std::string& scheme, const std::filesystem::path& caFile) {
  const std::string base = scheme + "://127.0.0.1:" + std::to_string(httpPort);
  const Settings settings(dataDir / "talver.INI");
  settings.Write("INET", "Online", "1");
  settings.Write("INET", "CAFile", caFile.string());
  settings.Write("URL", "Moscow", base + "/Moscow/data/");
  settings.Write("URL", "Novosibirsk", base + "/parus/38502/");
  settings.Write("URL", "Rim", base + "/Roma/data/");
  settings.Write("URL", "Praga", base + "/OneDaySecure/");
  settings.Write("URL", "SwpcText", base + "/text/");
  settings.Write("FTP", "Host", "127.0.0.1");
  settings.Write("FTP", "Port", std::to_string(ftpPort));
  WriteFtpProducts(settings, ftpPort);
  settings.Write("HTTP", "Listen", "");  // no web page: parallel tests would share its port
}

void WriteFtpProducts(const Settings& settings, int ftpPort) {
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(ftpPort);
  settings.Write("URL", "DSD", ftp + "/pub/latest/DSD.txt");
  settings.Write("URL", "AK", ftp + "/pub/latest/AK.txt");
  settings.Write("URL", "Lists", ftp + "/pub/lists/iono_day/");
}

std::vector<std::string> JournalLines(const std::filesystem::path& dataDir) {
  std::vector<std::string> lines;
  for (const auto& record : ParseJournalFile(ReadFileText(dataDir / "Log.txt"))) {
    // Each record becomes its title and text joined by '>', for example "Error>timeout".
    lines.push_back(record.title + ">" + record.text);
  }
  return lines;
}

ProcessResult RunOnce(const std::filesystem::path& dataDir, const std::string& fakeTime) {
  // Uses RunTalver's defaults: UTC, no time limit, and standard error merged into the output.
  return RunTalver({"--once", "--data-dir", dataDir.string()}, fakeTime);
}

bool Eventually(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is checked first, so one that already holds returns at once; after that it is
  // polled every 10 ms.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace talver::testing
