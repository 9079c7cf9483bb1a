/*
 * Decides whether the machine is online. The configuration's Online setting can force the answer;
 * otherwise the kernel routing tables under /proc/net are read. The machine counts as online when
 * an interface other than lo holds an up default route in either the IPv4 or the IPv6 table.
 */
#include "engine/Internet.h"

#include <fstream>
#include <sstream>
#include <string>

#include "common/Text.h"
#include "services/Config.h"

namespace talver {

namespace {

constexpr unsigned kRouteUp = 0x1;

bool Ipv4DefaultRoute(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // column headings
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface;
    std::string destination;
    std::string gateway;
    std::string flags;
    // Rows with fewer than four fields are skipped instead of ending the scan.
    if (!(fields >> iface >> destination >> gateway >> flags)) {
      continue;
    }
    if (iface != "lo" && destination == "00000000" &&
        (std::stoul(flags, nullptr, 16) & kRouteUp) != 0) {
      return true;
    }
  }
  return false;
}

// ipv6_route has no heading line. A default route has a destination of 32 hex zeros and a prefix
// length of "00".
bool Ipv6DefaultRoute(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string destination;
    std::string prefixLength;
    std::string source;
    std::string sourceLength;
    std::string nextHop;
    std::string metric;
    std::string references;
    std::string use;
    std::string flags;
    std::string iface;
    if (!(fields >> destination >> prefixLength >> source >> sourceLength >> nextHop >> metric >>
          references >> use >> flags >> iface)) {
      continue;
    }
    if (iface != "lo" && destination == std::string(32, '0') && prefixLength == "00" &&
        (std::stoul(flags, nullptr, 16) & kRouteUp) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SystemHasDefaultRoute(const std::filesystem::path& procNet) {
  try {
    // A missing or unreadable file yields no lines and therefore false. The IPv6 table is read
    // only when IPv4 has no default route.
    return Ipv4DefaultRoute(procNet / "route") || Ipv6DefaultRoute(procNet / "ipv6_route");
  } catch (const std::exception&) {
    return false;
  }
}

bool InetConnected(const Config& config) {
  switch (config.inet.online) {
    case Config::Inet::Online::Always:
      return true;
    case Config::Inet::Online::Never:
      return false;
    case Config::Inet::Online::Auto:
      break;
  }
  // Only the Auto setting reaches the system check.
  return SystemHasDefaultRoute();
}

}  // namespace talver
