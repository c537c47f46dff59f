#pragma once
// Easing functions: progress t from 0 to 1 in, eased progress out (back and
// elastic overshoot past 1 on the way).

#include <functional>
#include <string_view>

namespace engine {

using Easing = std::function<float(float t)>;

namespace easing {
float linear(float t);
float inQuad(float t);
float outQuad(float t);
float inOutQuad(float t);
float inOutExpo(float t);
float inBack(float t);   ///< overshoot 1.70158, as is usual
float outBack(float t);
float outElastic(float t);
/// By name ("linear", "inQuad", "outQuad", "inOutQuad", "inOutExpo", "inBack", "outBack", "outElastic"); linear when unknown.
Easing byName(std::string_view name);
}  // namespace easing

}  // namespace engine
