// Starts and exits, and nothing else: what every program of the suite pays
// before it does any work, with the same C++ runtime (the call below keeps
// the link to it).
#include <exception>

int main() { return std::uncaught_exceptions(); }
