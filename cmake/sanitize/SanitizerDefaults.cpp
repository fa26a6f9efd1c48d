// Linked into every program and test of the sanitizer build (never into a release build).
//
// AddressSanitizer's __tls_get_addr hook guesses where a dynamically loaded library's thread-local block
// starts from the allocator's layout: a block whose address is 16 bytes past a page boundary is taken to
// carry an old glibc's header, and the 16 bytes before it are read as that block's start and size. On this
// glibc the block is an ordinary heap chunk, so whenever one lands on such an address (it depends on the
// allocation history: paths, environment, temporary names) LeakSanitizer later scans a range made of chunk
// header bytes and its tracer dies at exit ("Tracer caught signal 11"). Without the hook nothing is lost:
// glibc keeps the blocks and their table on the heap, reachable from each thread's control block, which
// LeakSanitizer scans anyway. Options given in ASAN_OPTIONS still take precedence.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
