#include "app/startup.h"

int main() { return korvel::app::run_service(); }
