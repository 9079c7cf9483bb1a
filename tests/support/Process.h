// Runs the talver executable as a separate process for end-to-end tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talver {
class Settings;
}

namespace talver::testing {

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs talver with the arguments; with `fakeTime` ("2019-10-07 10:20:00", UTC) under
// faketime, so that the program's clock starts there while its time-outs run normally.
// A run that has not ended after `limitSeconds` (0: no limit) is killed and reports -1.
ProcessResult RunTalver(const std::vector<std::string>& arguments, const std::string& fakeTime = "",
                        const std::string& timeZone = "UTC", int limitSeconds = 0);

// Its standard output alone, for output a test parses whole (JSON): a line that a preloaded
// library writes to standard error cannot spoil it.
ProcessResult RunTalverOutput(const std::vector<std::string>& arguments,
                              const std::string& fakeTime = "");

// How a background talver is started beyond its arguments.
struct ChildSetup {
  std::string executable = TALVER_EXECUTABLE;  // or TALVER_SERVER_EXECUTABLE
  std::vector<std::pair<std::string, std::string>> environment;
  // JOURNAL_STREAM names the output file, as systemd names the journal's stream.
  bool journalStream = false;
};

// talver running in the background (the service), its output collected in a file.
class BackgroundTalver {
 public:
  // With `fakeTime`, its clock starts there, as under faketime.
  BackgroundTalver(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                   const std::string& fakeTime = "", const ChildSetup& setup = {});
  ~BackgroundTalver();
  BackgroundTalver(const BackgroundTalver&) = delete;
  BackgroundTalver& operator=(const BackgroundTalver&) = delete;

  // Waits until the output holds `text`; false after `seconds`.
  bool WaitForOutput(const std::string& text, int seconds) const;
  std::string Output() const;
  // Sends the signal and returns the exit code (-1 when killed by a signal).
  int Stop(int signal);
  // Sends the signal and leaves the process running (or not).
  void Signal(int signal) const;
  bool Running();

 private:
  int pid_ = -1;
  int exitCode_ = -1;  // once it ended by itself
  std::filesystem::path output_;
};

// A settings file that points every source at local servers: the HTTP(S) server on
// `httpPort` and the FTP server on `ftpPort` (1: nothing listens).
void WriteLocalSettings(const std::filesystem::path& dataDir, int httpPort, int ftpPort = 1,
                        const std::string& scheme = "http",
                        const std::filesystem::path& caFile = {});

// The SWPC products from the FTP server on `ftpPort`, as they were published before SWPC moved
// them to HTTPS: DSD.txt and AK.txt in /pub/latest, the world stations' daily lists.
void WriteFtpProducts(const Settings& settings, int ftpPort);

// The records of <dataDir>/Log.txt as "title>text".
std::vector<std::string> JournalLines(const std::filesystem::path& dataDir);

// Polls `condition` until it holds; false after `seconds`.
bool Eventually(const std::function<bool()>& condition, int seconds);

// talver --once --data-dir <dir> under faketime.
ProcessResult RunOnce(const std::filesystem::path& dataDir, const std::string& fakeTime);

}  // namespace talver::testing
