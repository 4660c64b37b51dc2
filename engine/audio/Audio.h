// Sound for the game over SDL2_mixer: loaded sounds and streams, numbered channels, volumes,
// and a record of every play (path, channel, loops, engine time) that tests read.
// Completions come from the audio thread and are handed to the game only from pump(); nothing
// here decides which music plays (the game's sound bank does) and nothing is saved.
#pragma once

#include "engine/audio/DeviceFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Clock;

struct AudioConfig {
    bool headless = true;                    // open SDL's "dummy" audio driver: mixing runs, nothing is heard
    int channels = 32;                       // numbered 1..channels
    int frequency = deviceFormat::frequency; // Hz
    size_t recordLimit = 1000;               // plays kept in the record, newest last
};

// A loaded sound or stream. The empty handle (id 0) stands for a file that was missing or
// could not be decoded; playing it does nothing.
struct Sound {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Sound&) const = default;
};

struct AudioCompletion {
    int channel = 0;
    Sound sound;
    bool completed = false; // true: played to its end; false: stopped (or replaced) first
};
using AudioCallback = std::function<void(const AudioCompletion&)>;

struct PlayOptions {
    int channel = 0;               // 0: the first free channel that is not reserved
    int loops = 0;                 // extra repeats: 0 plays once, 2 plays three times, -1 forever
    AudioCallback onComplete = {}; // called from pump() when the play ends or is stopped
};

// One entry of the play record.
struct PlayRecord {
    std::string path; // the name the sound was loaded by
    std::string file; // the file actually read (see load)
    int channel = 0;
    int loops = 0;
    double atMs = 0; // engine time of the play
};

// The record of plays, newest last, at most a limit of them (the oldest go). Each play keeps
// its sound's names by reference to a table of them, so a play adds no text: reading an entry
// makes its PlayRecord.
class PlayLog {
public:
    explicit PlayLog(size_t limit);

    size_t size() const { return plays_.size(); }
    bool empty() const { return plays_.empty(); }
    PlayRecord operator[](size_t i) const;
    PlayRecord front() const { return (*this)[0]; }
    PlayRecord back() const { return (*this)[size() - 1]; }
    void clear();

    // Walks the record either way; what it points at is made when it is read.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PlayRecord;
        using difference_type = std::ptrdiff_t;
        using reference = const PlayRecord&;
        using pointer = const PlayRecord*;

        iterator() = default;
        const PlayRecord& operator*() const { return current_ = (*log_)[static_cast<size_t>(i_)]; }
        const PlayRecord* operator->() const { return &**this; }
        iterator& operator++() {
            i_ += step_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            i_ += step_;
            return was;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        friend class PlayLog;
        iterator(const PlayLog* log, std::ptrdiff_t i, std::ptrdiff_t step) : log_(log), i_(i), step_(step) {}
        const PlayLog* log_ = nullptr;
        std::ptrdiff_t i_ = 0, step_ = 1;
        mutable PlayRecord current_;
    };
    using reverse_iterator = iterator;
    iterator begin() const { return {this, 0, 1}; }
    iterator end() const { return {this, static_cast<std::ptrdiff_t>(size()), 1}; }
    // Newest first.
    iterator rbegin() const { return {this, static_cast<std::ptrdiff_t>(size()) - 1, -1}; }
    iterator rend() const { return {this, -1, -1}; }

    // The place of a sound's names in the table (kept for the whole run).
    size_t name(const std::string& path, const std::string& file);
    void add(size_t name, int channel, int loops, double atMs);

private:
    struct Play {
        size_t name;
        int channel, loops;
        double atMs;
    };
    size_t limit_;
    std::vector<std::pair<std::string, std::string>> names_;
    std::vector<Play> plays_; // a ring once full: oldest_ is the first
    size_t oldest_ = 0;
};

class Audio {
public:
    Audio(const Clock& clock, AudioConfig config = {});
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // A sound effect, decoded whole into memory, from a full path. A name ending in ".mp3" is
    // tried as given, then with ".ogg" and ".wav" in its place: our generated assets are WAV
    // and OGG while the game names its sounds ".mp3". Missing or undecodable: the empty handle,
    // with a warning in the log. The same path loaded twice is read twice.
    Sound loadSound(const std::string& path);
    // Music streamed from disk while it plays (same name rules). SDL_mixer plays one stream at
    // a time: starting a stream stops the one that plays (its completion says not completed).
    // A stream still occupies the channel it is played on, so channel numbers stay meaningful.
    Sound loadStream(const std::string& path);
    // Stops every channel that plays it, then frees it. Safe on the empty handle, twice.
    void unload(Sound sound);

    // Plays on options.channel (stopping what plays there) or on the first free unreserved
    // channel. Returns the channel (1..channels), or 0 when nothing was played: the empty
    // handle, a channel out of range, or no free channel.
    int play(Sound sound, PlayOptions options = {});
    // Stops one channel; its onComplete gets completed = false at the next pump(). A channel
    // out of range or idle does nothing. Returns whether something was stopped.
    bool stop(int channel);
    void stopAll();
    void pause(int channel);
    void resume(int channel);
    void pauseAll();
    void resumeAll();

    // From play() until its end is delivered by pump() (or it is stopped). A sound that ended
    // on the audio thread still counts as playing until the next pump().
    bool isPlaying(int channel) const;
    bool isPaused(int channel) const;
    // The length of one play of a loaded effect in ms; -1 for a stream, the empty handle or a
    // sound that no device decoded.
    double durationMs(Sound sound);
    // The first free unreserved channel, or 0.
    int findFreeChannel() const;
    // Channels 1..count are left out of "first free"; they play only when asked by number.
    void reserveChannels(int count);
    int reservedChannels() const { return reserved_; }
    int channels() const { return config_.channels; }

    // Volumes from 0 to 1. A channel keeps its volume across plays; what is heard is the
    // channel's volume times the master volume.
    void setVolume(int channel, double volume);
    double volume(int channel) const;
    void setMasterVolume(double volume);
    double masterVolume() const { return master_; }

    // Delivers the completions that arrived since the last call. Called once a frame on the
    // game thread; callbacks may play and stop sounds.
    void pump();

    // True when a real (or dummy) device is open; false means silent: plays are kept in the
    // bookkeeping and a finite play ends at the next pump().
    bool hasDevice() const { return device_; }
    const PlayLog& played() const { return record_; }
    void clearRecord() { record_.clear(); }

private:
    struct Entry;
    struct Channel {
        Sound sound;
        bool playing = false;
        bool paused = false;
        bool stream = false;
        int loops = 0;
        uint64_t serial = 0;  // which play of this channel (matches the audio thread's reports)
        double endsAtMs = -1; // headless: when a finite play ends on the engine clock (-1: never)
        double volume = 1;
        AudioCallback onComplete;
    };
    struct Finished {
        int index; // 0-based channel, -1 for the stream
        uint64_t serial;
    };

    Sound load(const std::string& path, bool stream);
    void finishOnTheClock();
    Entry* entry(Sound sound);
    bool valid(int channel) const { return channel >= 1 && channel <= config_.channels; }
    void halt(int index);
    void applyVolume(int index);
    static void channelDone(int index);
    static void streamDone();
    void report(int index);

    const Clock& clock_;
    AudioConfig config_;
    bool device_ = false;
    bool subsystem_ = false; // SDL's audio subsystem was started here (kept while silent too)
    int reserved_ = 0;
    double master_ = 1;
    uint32_t nextId_ = 1;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<Channel> channels_;
    int streamChannel_ = -1; // 0-based channel that holds the playing stream, or -1
    PlayLog record_;

    // Written on the audio thread (and by SDL_mixer's halts on ours), read in pump().
    std::unique_ptr<std::atomic<uint64_t>[]> serials_; // per channel: the play it now holds
    std::atomic<uint64_t> streamSerial_{0};
    std::mutex finishedMutex_;
    std::vector<Finished> finished_;
    std::vector<Finished> finishedScratch_;
    std::vector<std::pair<AudioCallback, AudioCompletion>> calls_; // stops waiting for pump()
    std::vector<std::pair<AudioCallback, AudioCompletion>> callsSpare_; // pump's, kept with its room
};

} // namespace engine
