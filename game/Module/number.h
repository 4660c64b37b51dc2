// Numbers the Japanese way: groups of four digits with 万, 億, 兆, 京 and 垓 (or the letters m, o,
// c, k, d for digit images), comma grouping with fixed decimals, and rounding half up.
// Also draws a text as a row of digit pictures, one picture per character, kept centred on its
// position. It saves nothing; the rows belong to the groups that hold them.
#pragma once

#include "engine/display/Display.h"

#include <memory>
#include <string>
#include <vector>

class App;

namespace Module {

class pictures;

// A row of digit pictures, made by number::newImage. Its group's origin is the row's centre:
// moving the group moves the centre, and a longer value grows to both sides.
class numberRow {
public:
    static constexpr double gap = 2; // content units between two pictures

    numberRow(App& app, std::shared_ptr<engine::Group> group, std::string dir);

    std::shared_ptr<engine::Group> group; // the row (`newImage`'s result in the game's words)
    std::string dir;                      // folder of the character pictures, in the resources
    std::shared_ptr<engine::Group> inner; // the current pictures, left to right

    // Redraws the row for a new text, one picture dir + "/" + character + ".png" per byte: the
    // first left edge at 0, each next 2 units after the previous right edge, tops at 0 but a
    // "," bottom-aligned with the row drawn so far; then the row is centred on the origin.
    // A character without a picture is skipped (a debug line says which). The text the row
    // shows already changes nothing. A new text replaces every picture with new ones in a new
    // inner group, unless the row keeps its pictures.
    void text(const std::string& value);
    void text(double value); // its text form (%.14g, integers in full)

    // From now on a new text changes the files the row's pictures show, in the same inner group,
    // instead of making new ones: for a row redrawn often (the score). What the row shows is the
    // same, picture for picture and place for place; pictures a shorter text doesn't need wait
    // outside the display for a longer one, so once the row has held as many pictures as a
    // text needs, with every character's picture found before, a new text makes nothing.
    void keepPictures();

private:
    // The picture for the character whose file name is name_, at place n of inner.
    engine::DisplayObjectRef pictureAt(size_t n);

    App& app_;
    pictures& pictures_;
    std::string shown_;                          // the text of inner
    std::string name_;                           // the picture's name being looked for (its capacity kept)
    bool keeps_ = false;                         // keepPictures was called
    std::vector<engine::DisplayObjectRef> kept_; // place by place: inner's pictures, then the waiting ones
    std::shared_ptr<engine::Group> shelf_;       // where the waiting ones are, outside the display
};

class number {
public:
    explicit number(App& app);

    // A digit-picture row showing value, in parent (none: the engine's stage), its centre at
    // x, y (0, 0 when not given). An empty folder is a programming error:
    // "ERROR : number.newImage needs a folder".
    std::shared_ptr<numberRow> newImage(engine::Group& parent, const std::string& value, const std::string& folder);
    std::shared_ptr<numberRow> newImage(engine::Group& parent, const std::string& value, const std::string& folder,
                                        double x, double y);
    std::shared_ptr<numberRow> newImage(const std::string& value, const std::string& folder);
    std::shared_ptr<numberRow> newImage(const std::string& value, const std::string& folder, double x, double y);

    // What every formatter returns for NaN and the infinities, at once.
    static constexpr const char* notFinite = "---";

    // Leading group with its unit, then the next lower group with its own (always written,
    // also when 0): 15000 → "1万5,000", 150000000 → "1億5,000万", letters → "1o5,000m".
    // Below 10000 and for every negative value: format_org(value, decimals).
    static std::string format(double value, int decimals = 2, bool letters = false);
    // Comma grouping with exactly decimals digits after the point, rounded half up once;
    // prefix in front; a negative value gets negative in front, or "(...)" when it is "()".
    static std::string format_org(double value, int decimals = 2, const std::string& prefix = "",
                                  const std::string& negative = "-");
    // The value's text form (%.14g: from 10^14 on the exponent form, left as it is) with commas
    // every three digits of its leading run of digits.
    static std::string comma_value(double value);
    // floor(value × 10^decimals + 0.5) / 10^decimals: halves go up, also below zero; negative
    // decimals round to tens, hundreds, ...
    static double round(double value, int decimals = 0);

    // The unit of the k-th group of four digits (k from 1): 万 … 垓, past them "e".
    static std::string unit(int k, bool letters);

private:
    static std::string groups(double value, int decimals, bool letters, bool mayCarry);
    std::shared_ptr<numberRow> make(engine::Group& parent, const std::string& value, const std::string& folder,
                                    double x, double y);

    App& app_;
};

} // namespace Module
