// matsearch12 ROW KRATNO: searches data row ROW of the file ZarnuCode12 with construction 12.
#include "driver.h"

int main(int argc, char** argv) { return run<matsearch12>(argc, argv); }
