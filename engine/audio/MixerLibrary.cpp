// SDL_mixer is opened on a thread of its own from the moment the program starts, not by the
// dynamic loader before main: with its decoders it brings some twenty libraries (fluidsynth,
// glib, sndfile, modplug's tables, ...), and the engine opens the sound device only after the
// window stands, so most of that loading happens meanwhile. These are the functions Audio
// uses, each waiting for the library the first time and handing on to it; the build links none
// of SDL_mixer itself. Without the library the device never opens and the game runs silent.
#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/native/LateLibrary.h"

#include <mutex>
#include <thread>

namespace {

constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";
constexpr const char* kWithout = "the game runs silent";

#define MIXER_FUNCTIONS(X)                                                                                             \
    X(Mix_Init)                                                                                                        \
    X(Mix_Quit) X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_QuerySpec) X(Mix_AllocateChannels) X(Mix_LoadWAV_RW)          \
        X(Mix_LoadMUS) X(Mix_FreeChunk) X(Mix_FreeMusic) X(Mix_ChannelFinished) X(Mix_HookMusicFinished)               \
            X(Mix_PlayChannel) X(Mix_PlayMusic) X(Mix_Volume) X(Mix_VolumeMusic) X(Mix_HaltChannel) X(Mix_HaltMusic)   \
                X(Mix_Pause) X(Mix_Resume) X(Mix_PauseMusic) X(Mix_ResumeMusic)

struct Mixer {
#define MIXER_SLOT(name) decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses): a name
    MIXER_FUNCTIONS(MIXER_SLOT)
#undef MIXER_SLOT
};

const Mixer& mixer() {
    static Mixer loaded;
    static std::once_flag once;
    // A second caller waits here until the first has finished loading.
    std::call_once(once, [] {
        void* lib = engine::late::open(kLibrary, kWithout);
        if (!lib) return;
        Mixer m;
#define MIXER_BIND(name)                                                                                               \
    if (!engine::late::bind(lib, #name, m.name)) return engine::late::lacking(kLibrary, #name, kWithout);
        MIXER_FUNCTIONS(MIXER_BIND)
#undef MIXER_BIND
        loaded = m;
    });
    return loaded;
}

// Started before main; the first call of the engine's waits for it.
const bool kLoading = (std::thread([] { mixer(); }).detach(), true);

} // namespace

extern "C" {

int Mix_Init(int flags) {
    auto f = mixer().Mix_Init;
    return f ? f(flags) : 0;
}

void Mix_Quit(void) {
    if (auto f = mixer().Mix_Quit) f();
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    if (auto f = mixer().Mix_OpenAudio) return f(frequency, format, channels, chunksize);
    return SDL_SetError("%s can't be loaded", kLibrary);
}

void Mix_CloseAudio(void) {
    if (auto f = mixer().Mix_CloseAudio) f();
}

int Mix_QuerySpec(int* frequency, Uint16* format, int* channels) {
    auto f = mixer().Mix_QuerySpec;
    return f ? f(frequency, format, channels) : 0;
}

int Mix_AllocateChannels(int count) {
    auto f = mixer().Mix_AllocateChannels;
    return f ? f(count) : 0;
}

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
    if (auto f = mixer().Mix_LoadWAV_RW) return f(src, freesrc);
    if (src && freesrc) SDL_RWclose(src);
    return nullptr;
}

Mix_Music* Mix_LoadMUS(const char* file) {
    auto f = mixer().Mix_LoadMUS;
    return f ? f(file) : nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
    if (auto f = mixer().Mix_FreeChunk) f(chunk);
}

void Mix_FreeMusic(Mix_Music* music) {
    if (auto f = mixer().Mix_FreeMusic) f(music);
}

void Mix_ChannelFinished(void (*done)(int channel)) {
    if (auto f = mixer().Mix_ChannelFinished) f(done);
}

void Mix_HookMusicFinished(void (*done)(void)) {
    if (auto f = mixer().Mix_HookMusicFinished) f(done);
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    auto f = mixer().Mix_PlayChannel;
    return f ? f(channel, chunk, loops) : -1;
}

int Mix_PlayMusic(Mix_Music* music, int loops) {
    auto f = mixer().Mix_PlayMusic;
    return f ? f(music, loops) : -1;
}

int Mix_Volume(int channel, int volume) {
    auto f = mixer().Mix_Volume;
    return f ? f(channel, volume) : 0;
}

int Mix_VolumeMusic(int volume) {
    auto f = mixer().Mix_VolumeMusic;
    return f ? f(volume) : 0;
}

int Mix_HaltChannel(int channel) {
    auto f = mixer().Mix_HaltChannel;
    return f ? f(channel) : 0;
}

int Mix_HaltMusic(void) {
    auto f = mixer().Mix_HaltMusic;
    return f ? f() : 0;
}

void Mix_Pause(int channel) {
    if (auto f = mixer().Mix_Pause) f(channel);
}

void Mix_Resume(int channel) {
    if (auto f = mixer().Mix_Resume) f(channel);
}

void Mix_PauseMusic(void) {
    if (auto f = mixer().Mix_PauseMusic) f();
}

void Mix_ResumeMusic(void) {
    if (auto f = mixer().Mix_ResumeMusic) f();
}

} // extern "C"
