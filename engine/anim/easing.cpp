/*
 * Maps progress to eased progress with stateless formulas, and turns a name into one of them,
 * falling back to linear.
 */
#include "engine/anim/easing.h"

#include <cmath>

namespace engine::easing {
namespace {
constexpr float kBackOvershoot = 1.70158f;
constexpr float kPi = 3.14159265358979f;
}  // namespace

float linear(float t) { return t; }
float inQuad(float t) { return t * t; }
float outQuad(float t) { return t * (2 - t); }
float inOutQuad(float t) { return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t; }

// The powers only come near the ends (about 0.0005 at t = 0), so the exact 0 and 1 are returned
// separately.
float inOutExpo(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
}

// Dips below 0 until t is about 0.63; at 0.5 it gives about -0.088.
float inBack(float t) { return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot); }

// inBack turned round, 1 - inBack(1 - t): at 0.5 about 1.088.
float outBack(float t) {
    float u = t - 1;
    return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
}

float outElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Period 0.3 of the whole time, amplitude 1: the usual springy settle.
    constexpr float period = 0.3f;
    return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * (2 * kPi) / period) + 1;
}

Easing byName(std::string_view name) {
    if (name == "inQuad") return inQuad;
    if (name == "outQuad") return outQuad;
    if (name == "inOutQuad") return inOutQuad;
    if (name == "inOutExpo") return inOutExpo;
    if (name == "inBack") return inBack;
    if (name == "outBack") return outBack;
    if (name == "outElastic") return outElastic;
    return linear;
}

}  // namespace engine::easing
