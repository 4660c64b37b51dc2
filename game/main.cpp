// Placeholder entry point until start-up lands.
#include "App.h"

int main() { return 0; }
