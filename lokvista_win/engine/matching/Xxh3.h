// XXH3 compiled into each file that hashes, not taken from the shared library: one library fewer for every
// start of the program to load, and the hashing loop can be inlined into its callers.
#pragma once

#define XXH_INLINE_ALL
#include <xxhash.h>
