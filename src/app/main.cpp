#include "app/command_line.h"
#include "app/startup.h"

#include <iostream>

int main(int argc, char** argv) {
  if (auto status = korvel::app::AnswerCommandLine(argc, argv, std::cout, std::cerr)) return *status;
  return korvel::app::run_service();
}
