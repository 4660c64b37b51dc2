// Sound over SDL2_mixer. The audio thread only ever appends "channel i finished play s" to a
// locked list; every bookkeeping change and every callback happens on the game thread.
// No SDL_mixer call is made while that list's lock is held (halts call back synchronously).
#include "engine/audio/Audio.h"

#include "engine/Clock.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace engine {

namespace {

// SDL_mixer's completion hooks carry no user data and the device is one per process, so the
// Audio that opened it is the one process-wide pointer here. Others run silent meanwhile.
std::atomic<Audio*> deviceOwner{nullptr};

bool endsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

// The files a name may stand for, in the order they are tried.
std::vector<std::string> candidates(const std::string& path) {
    std::vector<std::string> out{path};
    if (endsWith(path, ".mp3")) {
        std::string base = path.substr(0, path.size() - 4);
        out.push_back(base + ".ogg");
        out.push_back(base + ".wav");
    }
    return out;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

int mixVolume(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME)); }

} // namespace

PlayLog::PlayLog(size_t limit) : limit_(limit) { plays_.reserve(std::min<size_t>(limit, 4096)); }

PlayRecord PlayLog::operator[](size_t i) const {
    const Play& p = plays_[(oldest_ + i) % plays_.size()];
    const auto& [path, file] = names_[p.name];
    return {path, file, p.channel, p.loops, p.atMs};
}

void PlayLog::clear() {
    plays_.clear();
    oldest_ = 0;
}

size_t PlayLog::name(const std::string& path, const std::string& file) {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i].first == path && names_[i].second == file) return i;
    names_.emplace_back(path, file);
    return names_.size() - 1;
}

void PlayLog::add(size_t name, int channel, int loops, double atMs) {
    if (limit_ == 0) return;
    if (plays_.size() < limit_) {
        // Still filling: the ring starts at the front (oldest_ stays 0 until it is full).
        plays_.push_back({name, channel, loops, atMs});
        return;
    }
    plays_[oldest_] = {name, channel, loops, atMs};
    oldest_ = (oldest_ + 1) % plays_.size();
}

struct Audio::Entry {
    std::string path, file;
    size_t name = 0; // its names' place in the play record's table
    bool stream = false;
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    double durationMs = -1; // effects only: the length of one play
    ~Entry() {
        if (chunk) Mix_FreeChunk(chunk);
        if (music) Mix_FreeMusic(music);
    }
};

Audio::Audio(const Clock& clock, AudioConfig config) : clock_(clock), config_(config), record_(config.recordLimit) {
    config_.channels = std::max(1, config_.channels);
    channels_.resize(config_.channels);
    serials_ = std::make_unique<std::atomic<uint64_t>[]>(config_.channels);
    finished_.reserve(64);
    finishedScratch_.reserve(64);

    Audio* none = nullptr;
    if (!deviceOwner.compare_exchange_strong(none, this)) {
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "audio: the device is held by another engine; running silent");
        return;
    }
    if (config_.headless) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    else SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "audio: no audio (%s); running silent", SDL_GetError());
        deviceOwner = nullptr;
        return;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3); // WAV needs no decoder library; the rest is optional
    // Closing waits out about two buffers of the mixing thread: headless engines come and go
    // with every test, so they take a short buffer (nobody hears its latency).
    const int bufferSamples = config_.headless ? 256 : 1024;
    if (Mix_OpenAudio(config_.frequency, MIX_DEFAULT_FORMAT, deviceFormat::channels, bufferSamples) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "audio: cannot open the device (%s); running silent", Mix_GetError());
        Mix_Quit();
        // The subsystem stays up until the end: quitting it joins ALSA's device watcher, which
        // sleeps in steps of 100 ms, and the window would wait that long for its first frame.
        deviceOwner = nullptr;
        return;
    }
    Mix_AllocateChannels(config_.channels);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_ChannelFinished(&Audio::channelDone);
    Mix_HookMusicFinished(&Audio::streamDone);
    device_ = true;
}

Audio::~Audio() {
    if (device_) {
        // Unhooking takes the audio lock, so no completion runs past this point.
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        entries_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        deviceOwner = nullptr;
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::channelDone(int index) {
    if (Audio* self = deviceOwner.load()) self->report(index);
}

void Audio::streamDone() {
    if (Audio* self = deviceOwner.load()) self->report(-1);
}

void Audio::report(int index) {
    uint64_t serial = index < 0 ? streamSerial_.load() : index < config_.channels ? serials_[index].load() : 0;
    std::lock_guard lock(finishedMutex_);
    finished_.push_back({index, serial});
}

Sound Audio::loadSound(const std::string& path) { return load(path, false); }
Sound Audio::loadStream(const std::string& path) { return load(path, true); }

Sound Audio::load(const std::string& path, bool stream) {
    auto e = std::make_unique<Entry>();
    e->path = path;
    e->stream = stream;
    for (const std::string& file : candidates(path)) {
        if (!isFile(file)) continue;
        if (!device_) { // nothing to decode with: an existing file is taken on trust
            e->file = file;
            break;
        }
        if (stream) {
            e->music = Mix_LoadMUS(file.c_str());
        } else if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
            // Closed here: SDL_mixer 2.6 leaks a file it was told to close when the format
            // is unknown.
            e->chunk = Mix_LoadWAV_RW(rw, 0);
            SDL_RWclose(rw);
            int frequency = 0, channels = 0;
            Uint16 format = 0;
            if (e->chunk && Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
                const double bytesPerFrame = channels * (SDL_AUDIO_BITSIZE(format) / 8.0);
                e->durationMs = e->chunk->alen / bytesPerFrame / frequency * 1000.0;
            }
        }
        if (e->music || e->chunk) {
            e->file = file;
            break;
        }
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "audio: cannot decode %s (%s)", file.c_str(), Mix_GetError());
    }
    if (e->file.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "audio: no sound at %s", path.c_str());
        return {};
    }
    e->name = record_.name(e->path, e->file); // here, so that playing it adds no text
    entries_.push_back(std::move(e));
    return Sound{nextId_++};
}

double Audio::durationMs(Sound sound) {
    const Entry* e = entry(sound);
    return e ? e->durationMs : -1;
}

Audio::Entry* Audio::entry(Sound sound) {
    if (!sound || sound.id > entries_.size()) return nullptr;
    return entries_[sound.id - 1].get();
}

void Audio::unload(Sound sound) {
    if (!entry(sound)) return;
    for (int i = 0; i < config_.channels; ++i)
        if (channels_[i].playing && channels_[i].sound == sound) halt(i);
    entries_[sound.id - 1].reset();
}

int Audio::findFreeChannel() const {
    for (int i = reserved_; i < config_.channels; ++i)
        if (!channels_[i].playing) return i + 1;
    return 0;
}

void Audio::reserveChannels(int count) { reserved_ = std::clamp(count, 0, config_.channels); }

int Audio::play(Sound sound, PlayOptions options) {
    Entry* e = entry(sound);
    if (!e) return 0;
    int channel = options.channel == 0 ? findFreeChannel() : options.channel;
    if (!valid(channel)) return 0;
    int index = channel - 1;
    int loops = options.loops < 0 ? -1 : options.loops;

    halt(index);
    if (e->stream && streamChannel_ >= 0) halt(streamChannel_);
    // The channel is idle now, so the audio thread cannot report it until the play below.
    uint64_t serial = serials_[index].load() + 1;
    serials_[index] = serial;
    Channel& c = channels_[index];
    if (e->stream) {
        serial = streamSerial_.load() + 1;
        streamSerial_ = serial;
    }
    if (device_) {
        int started = e->stream ? (Mix_VolumeMusic(mixVolume(c.volume * master_)),
                                   Mix_PlayMusic(e->music, loops < 0 ? -1 : loops + 1))
                                : Mix_PlayChannel(index, e->chunk, loops);
        if (started < 0) {
            SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "audio: cannot play %s (%s)", e->path.c_str(), Mix_GetError());
            return 0;
        }
    } else if (loops >= 0) {
        // Silent: a finite play ends at the next pump().
        std::lock_guard lock(finishedMutex_);
        finished_.push_back({e->stream ? -1 : index, serial});
    }
    c.sound = sound;
    c.playing = true;
    c.paused = false;
    c.stream = e->stream;
    c.loops = loops;
    c.serial = serial;
    c.onComplete = std::move(options.onComplete);
    c.endsAtMs =
        config_.headless && loops >= 0 && e->durationMs >= 0 ? clock_.nowMs() + e->durationMs * (loops + 1) : -1;
    if (e->stream) streamChannel_ = index;

    record_.add(e->name, channel, loops, clock_.nowMs());
    return channel;
}

void Audio::halt(int index) {
    Channel& c = channels_[index];
    if (!c.playing) return;
    c.playing = false; // first: the synchronous report of the halt below must find it idle
    c.paused = false;
    if (device_) {
        if (c.stream) Mix_HaltMusic();
        else Mix_HaltChannel(index);
    }
    if (c.stream) streamChannel_ = -1;
    calls_.emplace_back(std::move(c.onComplete), AudioCompletion{index + 1, c.sound, false});
    c.onComplete = nullptr;
}

bool Audio::stop(int channel) {
    if (!valid(channel) || !channels_[channel - 1].playing) return false;
    halt(channel - 1);
    return true;
}

void Audio::stopAll() {
    for (int i = 0; i < config_.channels; ++i) halt(i);
}

void Audio::pause(int channel) {
    if (!valid(channel)) return;
    Channel& c = channels_[channel - 1];
    if (!c.playing || c.paused) return;
    c.paused = true;
    if (!device_) return;
    if (c.stream) Mix_PauseMusic();
    else Mix_Pause(channel - 1);
}

void Audio::resume(int channel) {
    if (!valid(channel)) return;
    Channel& c = channels_[channel - 1];
    if (!c.playing || !c.paused) return;
    c.paused = false;
    if (!device_) return;
    if (c.stream) Mix_ResumeMusic();
    else Mix_Resume(channel - 1);
}

void Audio::pauseAll() {
    for (int ch = 1; ch <= config_.channels; ++ch) pause(ch);
}

void Audio::resumeAll() {
    for (int ch = 1; ch <= config_.channels; ++ch) resume(ch);
}

bool Audio::isPlaying(int channel) const { return valid(channel) && channels_[channel - 1].playing; }
bool Audio::isPaused(int channel) const { return valid(channel) && channels_[channel - 1].paused; }

void Audio::applyVolume(int index) {
    if (!device_) return;
    const Channel& c = channels_[index];
    if (c.playing && c.stream) Mix_VolumeMusic(mixVolume(c.volume * master_));
    Mix_Volume(index, mixVolume(c.volume * master_));
}

void Audio::setVolume(int channel, double v) {
    if (!valid(channel)) return;
    channels_[channel - 1].volume = std::clamp(v, 0.0, 1.0);
    applyVolume(channel - 1);
}

double Audio::volume(int channel) const { return valid(channel) ? channels_[channel - 1].volume : 0; }

void Audio::setMasterVolume(double v) {
    master_ = std::clamp(v, 0.0, 1.0);
    for (int i = 0; i < config_.channels; ++i) applyVolume(i);
}

// Headless runs live on the virtual clock, which races ahead of the dummy driver's real time:
// an effect ends when the engine clock says so, or channels would fill up with sounds long over.
void Audio::finishOnTheClock() {
    if (!config_.headless) return;
    const double now = clock_.nowMs();
    for (int i = 0; i < config_.channels; ++i) {
        Channel& c = channels_[i];
        if (!c.playing || c.paused || c.endsAtMs < 0 || c.endsAtMs > now) continue;
        c.playing = false; // first: the audio thread's report of the halt is then stale
        if (device_) Mix_HaltChannel(i);
        calls_.emplace_back(std::move(c.onComplete), AudioCompletion{i + 1, c.sound, true});
        c.onComplete = nullptr;
    }
}

void Audio::pump() {
    finishOnTheClock();
    {
        std::lock_guard lock(finishedMutex_);
        finished_.swap(finishedScratch_);
    }
    for (const Finished& f : finishedScratch_) {
        int index = f.index < 0 ? streamChannel_ : f.index;
        if (index < 0 || index >= config_.channels) continue;
        Channel& c = channels_[index];
        // A report of an earlier play (halted, or replaced before this pump) is stale.
        if (!c.playing || c.serial != f.serial || c.stream != (f.index < 0)) continue;
        c.playing = false;
        c.paused = false;
        if (c.stream) streamChannel_ = -1;
        calls_.emplace_back(std::move(c.onComplete), AudioCompletion{index + 1, c.sound, true});
        c.onComplete = nullptr;
    }
    finishedScratch_.clear();
    if (calls_.empty()) return;
    // Callbacks may play and stop; what they cause waits for the next pump(). The list is
    // swapped with a spare one that keeps its room, so delivering allocates nothing.
    auto calls = std::move(callsSpare_);
    calls.swap(calls_);
    for (auto& [fn, completion] : calls)
        if (fn) fn(completion);
    calls.clear();
    callsSpare_ = std::move(calls);
}

} // namespace engine
