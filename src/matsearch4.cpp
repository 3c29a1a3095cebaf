// matsearch4 ROW KRATNO: searches data row ROW of the file ZarnuAllCode4 with construction 4.
#include "driver.h"

int main(int argc, char** argv) { return run<matsearch4>(argc, argv); }
