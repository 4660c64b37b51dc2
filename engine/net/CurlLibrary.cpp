// libcurl is opened on the first call of one of its functions, not at exec: it pulls in some
// twenty libraries of its own (about a quarter of the dynamic loading before main), and a game
// with no server host never sends a request. These are the functions Http uses, each handing
// on to the library; the build links none of libcurl itself. Without the library every call
// fails as curl's own calls fail (no handle, an error code), so requests fail and the game plays.
#define CURL_DISABLE_TYPECHECK // the type-checking macros would rename the definitions below
#include <curl/curl.h>

#include "engine/native/LateLibrary.h"

#include <cstdarg>
#include <mutex>

namespace {

// The soname of libcurl's ABI (4 since 2006).
constexpr const char* kLibrary = "libcurl.so.4";
constexpr const char* kWithout = "no request will be sent";

#define CURL_FUNCTIONS(X)                                                                                              \
    X(curl_global_init)                                                                                                \
    X(curl_global_cleanup) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt) X(curl_easy_getinfo)             \
        X(curl_easy_strerror) X(curl_slist_append) X(curl_slist_free_all) X(curl_multi_init) X(curl_multi_cleanup)     \
            X(curl_multi_add_handle) X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_info_read)         \
                X(curl_multi_poll)

struct Curl {
#define CURL_SLOT(name) decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses): a name
    CURL_FUNCTIONS(CURL_SLOT)
#undef CURL_SLOT
};

const Curl& curl() {
    static Curl loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = engine::late::open(kLibrary, kWithout);
        if (!lib) return;
        Curl c;
#define CURL_BIND(name)                                                                                                \
    if (!engine::late::bind(lib, #name, c.name)) return engine::late::lacking(kLibrary, #name, kWithout);
        CURL_FUNCTIONS(CURL_BIND)
#undef CURL_BIND
        loaded = c;
    });
    return loaded;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    auto f = curl().curl_global_init;
    return f ? f(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
    if (auto f = curl().curl_global_cleanup) f();
}

CURL* curl_easy_init(void) {
    auto f = curl().curl_easy_init;
    return f ? f() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (auto f = curl().curl_easy_cleanup) f(handle);
}

// The one argument after the option has the type of the option's range, as curl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    auto f = curl().curl_easy_setopt;
    if (!f) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    // The branches differ in the type va_arg reads, which the clone check does not see.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if (option < CURLOPTTYPE_OBJECTPOINT) result = f(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT) result = f(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T) result = f(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB) result = f(handle, option, va_arg(args, curl_off_t));
    else result = f(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every piece of information is written through the one pointer after it.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    auto f = curl().curl_easy_getinfo;
    if (!f) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode result = f(handle, info, va_arg(args, void*));
    va_end(args);
    return result;
}

const char* curl_easy_strerror(CURLcode code) {
    auto f = curl().curl_easy_strerror;
    return f ? f(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    auto f = curl().curl_slist_append;
    return f ? f(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (auto f = curl().curl_slist_free_all) f(list);
}

CURLM* curl_multi_init(void) {
    auto f = curl().curl_multi_init;
    return f ? f() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    auto f = curl().curl_multi_cleanup;
    return f ? f(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    auto f = curl().curl_multi_add_handle;
    return f ? f(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    auto f = curl().curl_multi_remove_handle;
    return f ? f(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    auto f = curl().curl_multi_perform;
    return f ? f(multi, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    auto f = curl().curl_multi_info_read;
    if (!f) {
        if (left) *left = 0;
        return nullptr;
    }
    return f(multi, left);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ret) {
    auto f = curl().curl_multi_poll;
    return f ? f(multi, extra, extraCount, timeoutMs, ret) : CURLM_BAD_HANDLE;
}

} // extern "C"
