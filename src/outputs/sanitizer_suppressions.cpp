// Compiled into each program of a sanitized build that links the outputs'
// library.  fontconfig, under cairo's text, keeps what it parses and caches
// for the life of the process, some of it no longer pointed to at exit:
// LeakSanitizer, which calls this hook, leaves that library's blocks out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Without this, a run that used the suppression ends its standard error
// with LeakSanitizer's table of them, which the tests that compare a
// message exactly would read as part of it.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
