#pragma once

#include <cstdio>
#include <cstdlib>

// A property the fuzzer must never break: on failure it names the property and aborts, which
// libFuzzer reports as a crash and saves the input.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)
