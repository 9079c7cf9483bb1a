/*
 * Runs a private PostgreSQL cluster for tests. The constructor finds the newest installed server
 * programs, picks a free loopback port, initialises a data folder inside the sandbox and starts
 * the server. Run prefixes each command with the bin folder (and runuser when root) and throws on
 * a nonzero status. Stop and Start may be called in turn to restart; running_ lets Stop act only
 * on a live server, so the destructor never stops twice. NewDatabase creates numbered databases
 * through the maintenance database postgres.
 */
#include "tests/support/Postgres.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "db/SqlConnection.h"

namespace talver::testing {

namespace {

// The newest installed server's programs.
std::filesystem::path ServerPrograms() {
  std::filesystem::path newest;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql")) {
    // Version folder names are compared as numbers, so 16 beats 9 where a string compare would
    // not. newest holds .../<version>/bin, hence its parent_path.
    if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
        (newest.empty() || std::stoi(entry.path().filename().string()) >
                               std::stoi(newest.parent_path().filename().string()))) {
      newest = entry.path() / "bin";
    }
  }
  if (newest.empty()) {
    throw std::runtime_error("PostgreSQL is not installed (scripts/install-deps.sh)");
  }
  return newest;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address is zeroed, so port 0 lets the kernel choose a free port, which getsockname reads
  // back. The socket is closed before the server binds that port.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

PostgresCluster::PostgresCluster() : bin_(ServerPrograms()), port_(FreePort()) {
  // Opened to all so that the postgres user, under runuser, can write the data folder, log and
  // socket.
  std::filesystem::permissions(sandbox_.Path(), std::filesystem::perms::all);
  Run("initdb -D " + (sandbox_ / "data").string() +
      " -A trust -U talver --no-sync -E UTF8 --locale=C.UTF-8 >/dev/null");
  Start();
}

PostgresCluster::~PostgresCluster() {
  try {
    Stop();
  } catch (const std::exception&) {
    // The folder goes with the sandbox all the same.
  }
}

void PostgresCluster::Run(const std::string& command) const {
  // The server refuses to run as root.
  const std::string as = geteuid() == 0 ? "runuser -u postgres -- " : "";
  // bin_ / "" gives the folder with a trailing separator, so the command name joins straight onto
  // it.
  const std::string line = as + (bin_ / "").string() + command;
  if (std::system(line.c_str()) != 0) {
    throw std::runtime_error("failed: " + line);
  }
}

void PostgresCluster::Start() {
  const std::string folder = sandbox_.Path().string();
  Run("pg_ctl -D " + folder + "/data -l " + folder + "/server.log -w -o \"-p " +
      std::to_string(port_) + " -k " + folder +
      " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off\" start >/dev/null");
  running_ = true;
}

void PostgresCluster::Stop() {
  if (running_) {
    running_ = false;
    Run("pg_ctl -D " + (sandbox_ / "data").string() + " -m fast -w stop >/dev/null");
  }
}

std::string PostgresCluster::Uri(const std::string& database) const {
  return "postgresql://talver@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresCluster::NewDatabase() {
  // Names count up within each cluster: talver1, talver2 and so on.
  const std::string name = "talver" + std::to_string(++databases_);
  OpenConnection(Uri("postgres"), 10000, Access::ReadWrite)
      ->ExecuteScript("CREATE DATABASE " + name);
  return Uri(name);
}

}  // namespace talver::testing
