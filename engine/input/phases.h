#pragma once
// The phases of a touch and of a key: one vocabulary for real input, the automation
// scripts and the tests that drive the engine.

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

enum class KeyPhase { Down, Up };

}  // namespace engine
