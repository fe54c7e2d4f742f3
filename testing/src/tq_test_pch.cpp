// Anchor of the precompiled test header (see testing/CMakeLists.txt); never run.
int main() { return 0; }
