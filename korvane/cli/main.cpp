#include <cstdio>
int main() { std::puts("korvane-cli: no commands yet"); return 2; }
