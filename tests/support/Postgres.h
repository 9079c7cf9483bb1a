// A PostgreSQL server of the test's own: a cluster in a temporary folder, made with initdb and
// started with pg_ctl (as the user postgres when the tests run as root, as CI does), listening
// on 127.0.0.1 only, stopped and removed at the end.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/Sandbox.h"

namespace talver::testing {

class PostgresCluster {
 public:
  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // A new empty database of the cluster, as a connection URI.
  std::string NewDatabase();
  std::string Uri(const std::string& database) const;
  int Port() const { return port_; }
  // pg_ctl stop (fast: the connections are cut) and start again.
  void Stop();
  void Start();

 private:
  void Run(const std::string& command) const;

  Sandbox sandbox_;
  std::filesystem::path bin_;
  int port_ = 0;
  int databases_ = 0;
  bool running_ = false;
};

}  // namespace talver::testing
