// leak reports a sanitizer build of the tests is not to count: blocks that the X and graphics
// libraries under the window tests keep for the life of the process
extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() { return "leak:libxcb-randr.so\n"; }
