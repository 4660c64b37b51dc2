// Older small functions of the framework library that nothing in the game calls: weekday and
// time texts, character counting, hex decoding, a cover scale, and the old download helpers made
// safe. The phone game's blocking download (getFileWithURL) refuses here instead of freezing the
// frame, and the helpers that leaned on globals the game never sets (image_url, pushed_url) do
// nothing without them.
#pragma once

#include "engine/display/DisplayObject.h"

#include <random>
#include <string>

class App;

namespace Module::legacy {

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
// Whether the file opens in the documents folder (inside it only).
bool isDownlaodFile(App& app, const std::string& name);
// Downloaded the global image_url, which the game never sets: nothing to do, returns false.
bool imageDownload();

} // namespace Module::legacy
