// The game's entry point: the command line goes to launch(), which starts the window or plays a
// headless script.
#include "Launch.h"

int main(int argc, char** argv) { return launch(std::vector<std::string>(argv, argv + argc)); }
