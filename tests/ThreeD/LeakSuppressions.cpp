// Mesa's llvmpipe driver (swrast_dri.so) now and then keeps a block of its own when a test
// process ends while its worker threads wind down; the leak checker of sanitizer builds is told
// to leave the driver's allocations alone in this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
