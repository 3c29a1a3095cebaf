// matsearch19 ROW KRATNO: searches data row ROW of the file ZarnuAllcode19 with construction 19.
#include "driver.h"

int main(int argc, char** argv) { return run<matsearch19>(argc, argv); }
