#include "Module/number.h"

#include "App.h"
#include "Module/pictures.h"
#include "Module/lua.h"
#include "engine/Engine.h"
#include "engine/data/Digits.h"
#include "engine/display/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace Module {

namespace {

constexpr int kMaxDecimals = 15;              // more digits than a double holds are noise
constexpr double kExact = 9007199254740992.0; // 2^53: integers up to here are exact

} // namespace

number::number(App& app) : app_(app) {
    app.require<pictures>(); // built before any row that holds it
}

double number::round(double value, int decimals) {
    // Negative decimals round to tens, hundreds, ...: round(1250, -2) is 1300.
    const double scale = std::pow(10.0, decimals);
    if (scale == 0) return 0; // far past the value's magnitude
    const double scaled = value * scale;
    if (!std::isfinite(scaled)) return value; // more decimals than a double holds
    return std::floor(scaled + 0.5) / scale;
}

std::string number::comma_value(double value) {
    if (!std::isfinite(value)) return notFinite;
    // The text form keeps 14 significant digits, so from 10^14 on it is the exponent form,
    // which is left as it is.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14g", value);
    return engine::groupThousands(buf);
}

std::string number::format_org(double value, int decimals, const std::string& prefix, const std::string& negative) {
    if (!std::isfinite(value)) return notFinite;
    if (decimals < 0) { // rounded to tens, hundreds, ...; nothing after the point
        value = round(value, decimals);
        decimals = 0;
    }
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    // Round once, on the scaled value, and take whole and fraction from that one number, so a
    // fraction can never round up to a whole "1.10" (1.95 with one decimal is 2.0).
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::floor(std::fabs(value) * scale + 0.5);
    std::string text, digits;
    if (scaled < kExact) {
        const auto n = static_cast<uint64_t>(scaled);
        const auto unit = static_cast<uint64_t>(scale);
        text = comma_value(static_cast<double>(n / unit));
        if (decimals > 0) {
            digits = std::to_string(n % unit);
            digits.insert(0, static_cast<size_t>(decimals) - digits.size(), '0');
        }
    } else {
        // Beyond exact integers the fraction is below the double's precision.
        text = comma_value(std::floor(scaled / scale));
        digits.assign(static_cast<size_t>(decimals), '0');
    }
    if (decimals > 0) text += "." + digits;
    text = prefix + text;
    if (value < 0 && scaled > 0) text = negative == "()" ? "(" + text + ")" : negative + text;
    return text;
}

std::string number::unit(int k, bool letters) {
    static const char* const characters[] = {"万", "億", "兆", "京", "垓"};
    static const char* const letterUnits[] = {"m", "o", "c", "k", "d"};
    if (k < 1 || k > 5) return "e";
    return letters ? letterUnits[k - 1] : characters[k - 1];
}

std::string number::format(double value, int decimals, bool letters) { return groups(value, decimals, letters, true); }

std::string number::groups(double value, int decimals, bool letters, bool mayCarry) {
    if (!std::isfinite(value)) return notFinite;
    int k = 0;
    double v = value, p = value;
    while (v >= 10000) {
        p = v;
        v /= 10000;
        ++k;
    }
    if (k == 0) return format_org(value, decimals);
    const double leading = std::floor(v);
    const double lower = p - leading * 10000;
    // A lower group that rounds up to 10000 is carried into the leading one: 19999.6 reads
    // 2万0, not 1万10,000.
    if (mayCarry && round(lower, decimals < 0 ? 0 : decimals) >= 10000)
        return groups((leading + 1) * std::pow(10000.0, k), decimals, letters, false);
    std::string text = format_org(leading, decimals) + unit(k, letters) + format_org(lower, decimals);
    if (k >= 2) text += unit(k - 1, letters);
    return text;
}

// --- digit-picture rows ---------------------------------------------------------------------

numberRow::numberRow(App& app, std::shared_ptr<engine::Group> g, std::string folder)
    : group(std::move(g)), dir(std::move(folder)), app_(app), pictures_(app.require<pictures>()) {}

void numberRow::text(double value) { text(lua::tostring(value)); }

void numberRow::keepPictures() {
    keeps_ = true;
    kept_.clear();
    if (inner && !inner->removed()) kept_.assign(inner->children().begin(), inner->children().end());
}

engine::DisplayObjectRef numberRow::pictureAt(size_t n) {
    // A kept picture shows a file found before by changing to it, which makes nothing.
    if (n < kept_.size() && !kept_[n]->removed()) {
        auto* image = dynamic_cast<engine::Image*>(kept_[n].get());
        const std::string* file = pictures_.known(name_);
        if (image && file && image->setFile(*file)) {
            if (inner->child(n) != kept_[n]) inner->insert(n, kept_[n]);
            return kept_[n];
        }
    }
    // Every "+N" is a new row, and its digits are the ones drawn a moment ago.
    auto picture = pictures_.newImage(*inner, name_);
    if (!picture || !keeps_) return picture;
    if (n < kept_.size()) {
        kept_[n]->removeSelf();
        kept_[n] = picture;
    } else {
        kept_.push_back(picture);
    }
    inner->insert(n, picture);
    return picture;
}

void numberRow::text(const std::string& value) {
    // The score header asks on every production tick; most ticks leave its text as it was.
    if (inner && !inner->removed() && value == shown_) return;
    shown_ = value;
    if (!keeps_ || !inner || inner->removed()) {
        if (inner) inner->removeSelf();
        inner = group->newGroup();
        kept_.clear();
    }
    double right = 0, bottom = 0; // of the row drawn so far, in the inner group
    size_t placed = 0;
    for (char c : value) {
        name_.assign(dir).append("/").append(1, c).append(".png");
        auto picture = pictureAt(placed);
        if (!picture) {
            app_.print({"number.text: no picture for", std::string(1, c), dir});
            continue;
        }
        const double left = placed == 0 ? 0 : right + gap;
        // A comma sits on the row's baseline: its bottom lines up with the row's so far.
        const double top = c == ',' ? std::max(0.0, bottom - picture->height()) : 0;
        picture->setTopLeft(left, top);
        right = left + picture->width();
        bottom = std::max(bottom, top + picture->height());
        ++placed;
    }
    // The kept pictures this text doesn't need leave the row, to wait for a longer one.
    for (size_t i = placed; i < kept_.size(); ++i) {
        if (kept_[i]->parent() != inner.get()) continue;
        if (!shelf_) shelf_ = engine::Group::makeRoot(nullptr);
        shelf_->insert(kept_[i]);
    }
    // Centre the row on the group's origin, so it grows to both sides.
    const engine::Bounds box = inner->childBounds();
    inner->x = -(box.xMin + box.xMax) / 2;
    inner->y = -(box.yMin + box.yMax) / 2;
}

std::shared_ptr<numberRow> number::make(engine::Group& parent, const std::string& value, const std::string& folder,
                                        double x, double y) {
    if (folder.empty()) throw std::logic_error("ERROR : number.newImage needs a folder");
    auto row = std::make_shared<numberRow>(app_, parent.newGroup(), folder);
    row->group->x = x;
    row->group->y = y;
    row->text(value);
    return row;
}

std::shared_ptr<numberRow> number::newImage(engine::Group& parent, const std::string& value,
                                            const std::string& folder) {
    return make(parent, value, folder, 0, 0);
}

std::shared_ptr<numberRow> number::newImage(engine::Group& parent, const std::string& value, const std::string& folder,
                                            double x, double y) {
    return make(parent, value, folder, x, y);
}

std::shared_ptr<numberRow> number::newImage(const std::string& value, const std::string& folder) {
    return make(app_.engine().stage(), value, folder, 0, 0);
}

std::shared_ptr<numberRow> number::newImage(const std::string& value, const std::string& folder, double x, double y) {
    return make(app_.engine().stage(), value, folder, x, y);
}

} // namespace Module
