/*
 * Shapes progress over normalised time with closed formulas. Each out curve is its in curve
 * mirrored, 1 - in(1 - t), and the inOut curves pass 0.5 at t = 0.5, all but the sine one by
 * switching formula there. Back and elastic curves leave the range 0 to 1 on the way. Several
 * curves return their ends as literals, which matters because Transitions::apply compares the
 * final progress with exactly 1.0.
 */
#include "engine/transition/Easing.h"

#include <cmath>

namespace engine::easing {

namespace {
// Sets how far the back curves swing past their ends: inBack(0.5) = 0.25 * (2.70158 * 0.5 -
// 1.70158), about -0.088.
constexpr double kBack = 1.70158;
constexpr double kPi = 3.14159265358979323846;
} // namespace

double linear(double t) { return t; }
double inQuad(double t) { return t * t; }
double outQuad(double t) { return t * (2 - t); }
// At t = 0.5 the second formula gives -1 + 3 * 0.5 = 0.5, just where the first one arrives, so the
// halves join without a jump.
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }
double inCubic(double t) { return t * t * t; }
double outCubic(double t) {
    double u = t - 1;
    return u * u * u + 1;
}
double inOutCubic(double t) {
    if (t < 0.5) return 4 * t * t * t;
    double u = 2 * t - 2;
    return 0.5 * u * u * u + 1;
}
double inQuart(double t) { return t * t * t * t; }
double outQuart(double t) {
    double u = t - 1;
    return 1 - u * u * u * u;
}
double inOutQuart(double t) {
    if (t < 0.5) return 8 * t * t * t * t;
    double u = t - 1;
    return 1 - 8 * u * u * u * u;
}
double inQuint(double t) { return t * t * t * t * t; }
double outQuint(double t) {
    double u = t - 1;
    return 1 + u * u * u * u * u;
}
double inOutQuint(double t) {
    if (t < 0.5) return 16 * t * t * t * t * t;
    double u = t - 1;
    return 1 + 16 * u * u * u * u * u;
}
double inSine(double t) { return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2); }
double outSine(double t) { return t >= 1 ? 1 : std::sin(t * kPi / 2); }
double inOutSine(double t) { return t >= 1 ? 1 : -(std::cos(kPi * t) - 1) / 2; }
// The formula alone would start at 2^-10, about 0.001, so the lower guard is what makes the start
// 0.
double inExpo(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : std::pow(2, 10 * (t - 1)); }
// Here the far end needs the guard: 1 - 2^-10 is about 0.999, not 1.
double outExpo(double t) { return t >= 1 ? 1 : t <= 0 ? 0 : 1 - std::pow(2, -10 * t); }
double inOutExpo(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
}
// Needs t within -1 to 1; beyond that the root is of a negative number and the result is NaN.
double inCirc(double t) { return 1 - std::sqrt(1 - t * t); }
double outCirc(double t) {
    double u = t - 1;
    return std::sqrt(1 - u * u);
}
double inOutCirc(double t) {
    if (t < 0.5) return (1 - std::sqrt(1 - 4 * t * t)) / 2;
    double u = -2 * t + 2;
    return (std::sqrt(1 - u * u) + 1) / 2;
}
double inBack(double t) { return t >= 1 ? 1 : t * t * ((kBack + 1) * t - kBack); }
double outBack(double t) {
    if (t <= 0) return 0;
    double u = t - 1;
    return 1 + (kBack + 1) * u * u * u + kBack * u * u;
}
double inOutBack(double t) {
    // A larger swing than kBack, as each half is drawn at half height. At t = 0.5 the second
    // formula gives (1 * (-(s + 1) + s) + 2) / 2 = 0.5.
    const double s = kBack * 1.525;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (t < 0.5) return (std::pow(2 * t, 2) * ((s + 1) * 2 * t - s)) / 2;
    return (std::pow(2 * t - 2, 2) * ((s + 1) * (t * 2 - 2) + s) + 2) / 2;
}
double inElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * (2 * kPi / 3));
}
double outElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // A sine that fades by 2^(-10t) around 1. At t = 0.15 it peaks at 2^-1.5 + 1, about 1.35, so
    // values overshoot the target clearly.
    return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * kPi / 3)) + 1;
}
double inOutElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double c = 2 * kPi / 4.5;
    if (t < 0.5) return -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * c)) / 2;
    return std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * c) / 2 + 1;
}
double outBounce(double t) {
    // Four parabolas of the same steepness, each reaching 1 at its edges. The limits must be
    // tested in rising order. At t = 0.5 the second applies: 0.5 - 1.5 / 2.75 is about -0.045,
    // giving 0.0156 + 0.75 = 0.766.
    const double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double inBounce(double t) { return 1 - outBounce(1 - t); }
double inOutBounce(double t) { return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2; }
// Peaks at 1 for t = 0.5 and ends on 0, so a transition using it finishes on its begin values, not
// its target.
double continuousLoop(double t) { return t < 0.5 ? 2 * t : 2 - 2 * t; }

} // namespace engine::easing
