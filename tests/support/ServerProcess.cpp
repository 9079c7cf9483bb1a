/*
 * Starts the Python test servers as child processes and reads back what they recorded.
 * ServerProcess forks python3 on a script under tests/servers, then blocks on a pipe until the
 * script prints its first line, "PORT <n>", which gives the port; SIGTERM stops it. HttpServer and
 * FtpServer build the scripts' arguments, and HttpServer reads the request and connection logs
 * written beside its root folder. MakeTestCertificate makes a self-signed certificate for the
 * HTTPS server.
 */
#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/Sandbox.h"

namespace talver::testing {

ServerProcess::ServerProcess(const std::string& script, const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string program = SourcePath("tests/servers/" + script).string();
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // The server never outlives the test, even one that crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int quiet = open("/dev/null", O_WRONLY);
    // Standard error is discarded; standard output goes into the pipe, whose first line the parent
    // reads.
    dup2(quiet, STDERR_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    std::string python = "/usr/bin/python3";
    argv.push_back(python.data());
    // Copies give execv writable char buffers that live until the exec.
    std::string programCopy = program;
    argv.push_back(programCopy.data());
    std::vector<std::string> copies(arguments);
    for (auto& argument : copies) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execv(python.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes its write end so that read sees end of file if the child dies before
  // printing; otherwise the loop below could block.
  close(out[1]);
  std::string line;
  char c = 0;
  // Reads one byte at a time up to the first newline or end of file.
  while (read(out[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  close(out[0]);
  // rfind at position 0 tests for the "PORT " prefix. For "PORT 8080", atoi on the text after its
  // five characters gives 8080.
  if (line.rfind("PORT ", 0) != 0) {
    // A server that printed anything else is stopped before the throw, because no destructor runs
    // for a constructor that throws.
    Stop();
    throw std::runtime_error("server " + script + " did not start: '" + line + "'");
  }
  port_ = std::atoi(line.c_str() + 5);
}

ServerProcess::~ServerProcess() {
  Stop();
}

void ServerProcess::Stop() {
  // Setting pid_ to -1 makes later calls, including the destructor's, do nothing.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

namespace {

std::vector<std::string> HttpArguments(const std::filesystem::path& root,
                                       const std::filesystem::path& log,
                                       const std::filesystem::path& connections,
                                       const std::filesystem::path& certificate,
                                       const std::filesystem::path& key) {
  std::vector<std::string> arguments{"--root",     root.string(),   "--log",
                                     log.string(), "--connections", connections.string()};
  if (!certificate.empty()) {
    // The certificate and key are passed together, and only when a certificate is given; without
    // one the server speaks plain HTTP.
    arguments.insert(arguments.end(), {"--cert", certificate.string(), "--key", key.string()});
  }
  return arguments;
}

}  // namespace

HttpServer::HttpServer(const std::filesystem::path& root, const std::filesystem::path& certificate,
                       const std::filesystem::path& key)
    : log_(root.parent_path() / (root.filename().string() + ".requests.log")),
      connections_(root.parent_path() / (root.filename().string() + ".connections.log")),
      tls_(!certificate.empty()),
      process_("http_server.py", HttpArguments(root, log_, connections_, certificate, key)) {}

std::string HttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port()) + path;
}

// One path per line of the log; a missing log gives an empty list.
std::vector<std::string> HttpServer::RequestedPaths() const {
  std::vector<std::string> paths;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) {
    paths.push_back(line);
  }
  return paths;
}

// Counts the lines of the connections log; a missing log gives 0.
int HttpServer::Connections() const {
  std::ifstream in(connections_);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
  }
  return count;
}

namespace {

std::vector<std::string> FtpArguments(const std::filesystem::path& root, bool reportsSizes,
                                      const std::filesystem::path& behaviour) {
  std::vector<std::string> arguments{"--root", root.string()};
  // "--no-size" is added only when reportsSizes is false; a behaviour file is passed only when
  // given.
  if (!reportsSizes) {
    arguments.emplace_back("--no-size");
  }
  if (!behaviour.empty()) {
    arguments.insert(arguments.end(), {"--behaviour", behaviour.string()});
  }
  return arguments;
}

}  // namespace

FtpServer::FtpServer(const std::filesystem::path& root, bool reportsSizes,
                     const std::filesystem::path& behaviour)
    : process_("ftp_server.py", FtpArguments(root, reportsSizes, behaviour)) {}

TestCertificate MakeTestCertificate(const std::filesystem::path& folder) {
  TestCertificate result{folder / "server.crt", folder / "server.key"};
  // Valid from 2015 to 2035, so that programs run under faketime in 2019 trust it too.
  const std::string command =
      "faketime '2015-01-01 00:00:00' openssl req -x509 -newkey rsa:2048 -nodes -days 7300"
      " -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout " +
      result.key.string() + " -out " + result.certificate.string() + " 2>/dev/null";
  // Fails, and throws, if faketime or openssl cannot make the pair; their error output is
  // discarded.
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("openssl could not make a certificate");
  }
  return result;
}

}  // namespace talver::testing
