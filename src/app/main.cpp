/*
 * Runs the ERP check for "check-erp", else returns the status AnswerCommandLine gives, and starts
 * the service when it gives none.
 */
#include "app/command_line.h"
#include "app/erp_check_command.h"
#include "app/startup.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "check-erp") == 0) {
    bool json = argc > 2 && std::strcmp(argv[2], "--json") == 0;
    if (argc > 3 || (argc == 3 && !json)) {
      std::cerr << "usage: korvel-server check-erp [--json]\n";
      return 2;
    }
    return korvel::app::run_erp_check(json);
  }
  if (auto status = korvel::app::AnswerCommandLine(argc, argv, std::cout, std::cerr)) return *status;
  return korvel::app::run_service();
}
