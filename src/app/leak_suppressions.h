// Include in the source file of a program's main() (the player, the soak, the fuzz targets),
// once. Under AddressSanitizer the leak checker reports, when the program ends, the caches that
// fontconfig (under Cairo's text), SDL and D-Bus keep for the life of the process; these are the
// same suppressions that the tests run with (tests/lsan.supp), built into the program so that
// the player under the sanitizer build exits 0 without an environment of its own. Every other
// leak is still reported. Without the sanitizer this is empty.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define P2D_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define P2D_LEAK_CHECKED 1
#endif
#endif

#ifdef P2D_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libSDL2\nleak:libdbus\n";
}
// Without the table of suppressions used that the checker prints otherwise at every exit.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
