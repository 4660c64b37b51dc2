// A shared library opened when first needed rather than at exec, for the few whose long chains
// of dependencies cost the start more than they give it (libcurl, SDL_mixer). The functions the
// engine calls are defined in its own code and hand on to the library's.
#pragma once

#include <dlfcn.h>

#include <cstdio>

namespace engine::late {

// Opens soname; nullptr, with a line on stderr saying what goes without, when it can't.
inline void* open(const char* soname, const char* without) {
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) std::fprintf(stderr, "mikedama: %s can't be loaded, %s: %s\n", soname, without, dlerror());
    return lib;
}

// The function named name in lib, into to; false when the library has none.
template <typename F> bool bind(void* lib, const char* name, F& to) {
    to = reinterpret_cast<F>(dlsym(lib, name));
    return to != nullptr;
}

// Says that a library lacks a function we use (it stays open: it may have started threads).
inline void lacking(const char* soname, const char* name, const char* without) {
    std::fprintf(stderr, "mikedama: %s has no %s, %s\n", soname, name, without);
}

} // namespace engine::late
