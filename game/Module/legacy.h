// Older functions of the framework library that nothing in the game calls: weekday and time texts,
// character counting, hex decoding, a cover scale, old image buttons and downloads, loading
// indicators, a switch, a pinch-and-drag listener and a connectivity probe. Made safe for the
// desktop: the phone game's blocking download (getFileWithURL) refuses instead of freezing the
// frame, every other download runs on the engine's HTTP without waiting and only to hosts of the
// allow-list, and the helpers that leaned on globals the game never sets (translations, imageDir,
// movieclip, pushed_url, image_url, networkRequest, reportTimer) use our own texts and drawings or
// do without. Keeps at most one loading indicator; saves nothing but the files it downloads.
// Defined by theme in legacyTime, legacyText, legacyWidgets, legacyButtons, legacyDownloads and
// legacyLoading.cpp; what they share lives in legacyState.h.
#pragma once

#include "Module/network.h"
#include "Module/remotePopup.h"
#include "engine/Folders.h"
#include "engine/display/Display.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <random>
#include <string>

class App;

namespace Module::legacy {

using Module::createObjectOptions;

// Today's weekday, Sunday first: "日" "月" "火" "水" "木" "金" "土" (local time of epoch seconds).
std::string dayOfWeek(double epochSeconds);
// Minutes within the hour ":" seconds, the seconds with a leading zero below 10 (65: "1:05").
std::string changeSeconds(double seconds);
// Non-overlapping occurrences of pattern in text, at most 100. An empty text or pattern is a
// programming error ("Not Found str!", "Not Found chara!").
int countSpecificCharacterInString(const std::string& text, const std::string& pattern);
// The bytes that each two hexadecimal digits give; a pair that is not hex ends the text.
std::string stringFromHex(const std::string& hex);
// Ten random numbers between 0 and 1 as a JSON array text.
std::string _mrCreateInvalidValue(std::mt19937_64& random);
// "month.day hour:minute" and "hour:minute" of a "Y-m-d H:M:S" text, as written; "" for another shape.
std::string diffTime2(const std::string& date);
std::string diffTime3(const std::string& date);
// One factor on both axes so that the object covers width by height.
void mrscale(double width, double height, engine::DisplayObject& object);
// The old blocking download: refused on this desktop (the frame never waits); always "".
std::string getFileWithURL(const std::string& path);
// Whether the file opens in the documents folder (inside it only). "Downlaod" is the game's own
// spelling of the name.
bool isDownlaodFile(App& app, const std::string& name);
// Downloaded the global image_url, which the game never sets: nothing to do, returns false.
bool imageDownload();

// Our own texts for the keys the old table gave.
std::string translation(const std::string& key); // "Loading" "FewSeconds" "Minute" "Hours" "Day"

// --- image buttons -----------------------------------------------------------------------------
// Resource files: the normal picture's top-left at x, y (in group, else the stage), the pushed one
// over it for 300 ms from a touch's start; a tap calls the action.
engine::DisplayObjectRef createButton(App& app, const std::string& normal, const std::string& pushed, double x,
                                      double y, engine::Group* group, std::function<void()> action);
// Both http(s) paths fetched without waiting (allowed hosts only), then the same button; a normal
// path of another kind builds nothing. The button comes when the normal picture has arrived.
void createButton2(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action);
// The pushed picture showed only when the never-set pushed_url was: here it never shows. Without
// a group nothing is built.
engine::DisplayObjectRef createButton3(App& app, const std::string& normal, engine::Folder folder,
                                       const std::string& pushed, engine::Folder pushedFolder, double x, double y,
                                       engine::Group* group, std::function<void()> action);
// A new group in options.group holding the picture and an invisible, hit-testable width by height
// rectangle centred on it that carries the listeners; the group's reference point is its centre.
std::shared_ptr<engine::Group> createObject2(App& app, const createObjectOptions& options, double width, double height);
// Each http(s) picture not cached yet is fetched first (allowed hosts only), then the button is
// built as the remote popup's; a failed normal picture logs "error" (prePrepareResource2:
// "library error") and a failed one of either builds nothing.
void prePrepareResource(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                        engine::Group* group, std::function<void()> action);
void prePrepareResource2(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                         engine::Group* group, std::function<void()> action);
// Both fetched, then the normal one as a button whose pushed picture shows for 500 ms.
void downloadImage(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action);

// --- downloads ---------------------------------------------------------------------------------
// The picture of url stored as folder/subFolder/prefix + its cache name (the display module's
// safe name); done once the file is there (at once when it already is), never on a failure or an
// URL off the allow-list. A second call for the same file while its transfer runs joins it.
void checkDownload2(App& app, const std::string& url, std::function<void()> done, const std::string& subFolder,
                    engine::Folder folder = engine::Folder::Documents, const std::string& prefix = "");
// GET or POST url (params as the remote popup's {"body", "headers"}), allowed hosts only; status
// 200 writes the body to file in folder (when a file is named) and calls the listener; any other
// outcome shows the connection-error overlay, whose reload button fades it out in 170 ms and
// tries again. False when refused (method, host or file name).
bool networkDownload(App& app, const std::string& url, const std::string& method, NetworkListener listener,
                     const nlohmann::ordered_json& params = {}, const std::string& file = "",
                     engine::Folder folder = engine::Folder::Temporary);
// The probe the start-up never starts: requests the setting "connectivity_probe_url" (empty by
// default: does nothing, returns false) and polls for its answer every 500 ms, at most 30 s, then
// calls then (true for a status-200 answer).
bool connectivityProbe(App& app, std::function<void(bool online)> then);

// --- widgets -----------------------------------------------------------------------------------
// A two-state switch of four resource pictures (1 and 3 the states, 2 and 4 their pressed looks)
// placed by its top-left at x, y; state 1 shows frame 1, any other frame 3. A touch's start on 3
// shows 4, on 1 shows 2, going back after 500 ms unless tapped; a tap on 4 calls first and shows
// 1, on 2 calls second and shows 3. The buttons module is left alone (the old one replaced it).
struct switchFrames {
    std::array<std::string, 4> files;
};
std::shared_ptr<engine::Group> createSwitch(App& app, const switchFrames& frames, double x, double y, int state,
                                            std::function<void()> first, std::function<void()> second);
int switchFrame(const engine::Group& sw); // the frame shown, 1 to 4

// The loading indicator (one at a time: a new one replaces the old): a background of width by
// height whose top-left is at offsetX, offsetY on screen (x and y cancel out), nearly transparent
// or black at alpha 180 (dim), swallowing touches unless passThrough is 1; centred on it a 352 by
// 253 panel with "読み込み中…" and a turning icon of our own drawing.
std::shared_ptr<engine::Group> loadingModal(App& app, double x, double y, engine::Group* group, double offsetX,
                                            double offsetY, double width, double height, bool dim, int passThrough);
struct loadingModal1Options {
    std::optional<double> x, y;          // the panel's centre; the background's centre
    std::optional<double> width, height; // the background; the screen
    int touchFoucs = 0;                  // 1: touches go through
    bool filter = false;                 // dims
    engine::Group* group = nullptr;
};
std::shared_ptr<engine::Group> loadingModal1(App& app, const loadingModal1Options& options);
struct loadingModal2Options {
    std::optional<double> x, y;          // half the width and height (the screen's without them)
    std::optional<double> width, height; // both given: a swallowing background
    engine::Group* group = nullptr;
};
// Three dots on a plate, lit one after the other every 500 ms (each fading in over 100 ms).
std::shared_ptr<engine::Group> loadingModal2(App& app, const loadingModal2Options& options);
void removeLoadingModal(App& app);

// A touch listener: one finger drags its target (kept within 0.._W, 0.._H), two scale it by the
// ratio of their distance to the distance when the second came down. Always true.
engine::TouchListenerRef pinchAndMove(App& app);

// --- time and text -----------------------------------------------------------------------------
// The time since a local "Y-m-d H:M:S" in words: "数秒前", "N分前", "N時間前", "N日前", or
// "month.day" after 10 days; "" for another shape.
std::string diffTime(const std::string& date, double nowEpochSeconds);
// (rendered height + 0.2 size) x rows, rows = ceil(rendered width / line width) + line feeds.
double getTextHeight(App& app, double lineWidth, const std::string& text, const std::string& font, double size);
// Logs the delay between two lines of 50 hyphens and calls fn after it.
void _mrCheckisBugFixed(App& app, std::function<void()> fn, double delayMs = 3000);

} // namespace Module::legacy
