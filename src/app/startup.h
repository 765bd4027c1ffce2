#pragma once
// The service's start-up, in its fixed order, and its orderly stop.
namespace korvel::app {

// Runs the service until SIGINT or SIGTERM; returns the exit status.
int run_service();

}  // namespace korvel::app
