// A stand-in desktop notification service for the tests: owns org.freedesktop.Notifications on
// the session bus and writes each Notify call it receives as one JSON line to the file named by
// its argument. Notify answers the replaces-id it was given, or a fresh id (41, 42, ...) for 0.
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: notification-standin CALLS_FILE\n";
    return 2;
  }
  // Blocked before the bus connection exists, because threads started later inherit this mask.
  // Otherwise SIGTERM could end the process by its default action instead of waiting for sigwait
  // below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const std::string calls = argv[1];
  auto connection = sdbus::createSessionBusConnection("org.freedesktop.Notifications");
  auto object = sdbus::createObject(*connection, "/org/freedesktop/Notifications");
  const char* iface = "org.freedesktop.Notifications";
  std::uint32_t next_id = 41;
  // The lambda's parameter types and its unsigned result set the D-Bus signature callers must
  // match: susssasa{sv}i in, u out.
  object->registerMethod("Notify").onInterface(iface).implementedAs(
      [&](std::string app, std::uint32_t replaces, std::string icon, std::string summary, std::string body,
          std::vector<std::string> actions, std::map<std::string, sdbus::Variant> hints, std::int32_t timeout) {
        nlohmann::json line = {{"app", app},   {"replaces_id", replaces}, {"icon", icon},      {"summary", summary},
                               {"body", body}, {"actions", actions},      {"timeout", timeout}};
        nlohmann::json hint_json = nlohmann::json::object();
        for (const auto& [name, value] : hints) {
          // A hint that is not a string is written as its D-Bus type, so a byte shows as "y" and
          // not as its value.
          hint_json[name] = value.containsValueOfType<std::string>() ? value.get<std::string>() : value.peekValueType();
        }
        line["hints"] = hint_json;
        // The temporary stream closes at the end of the statement, so the line is in the file
        // before the caller gets its answer.
        std::ofstream(calls, std::ios::app) << line.dump() << "\n";
        return replaces != 0 ? replaces : next_id++;
      });
  object->registerMethod("GetCapabilities").onInterface(iface).implementedAs([] {
    return std::vector<std::string>{"body", "body-markup", "icon-static"};
  });
  object->registerMethod("GetServerInformation").onInterface(iface).implementedAs([] {
    return std::make_tuple(std::string("standin"), std::string("melko tests"), std::string("1"), std::string("1.2"));
  });
  object->finishRegistration();
  connection->enterEventLoopAsync();
  // Printed once the name is owned and the methods are served; endl flushes it, since output to a
  // file would otherwise stay buffered.
  std::cout << "ready" << std::endl;
  int signal_number = 0;
  sigwait(&signals, &signal_number);
  // Stops the loop's thread before the locals that the Notify handler holds by reference go away.
  connection->leaveEventLoop();
  return 0;
}
