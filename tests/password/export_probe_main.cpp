// A program that links the password library and never calls ActivePassw:
// the library alone must make the program file export it.
int main() { return 0; }
