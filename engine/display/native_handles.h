#pragma once
// The drawing library's own objects (its renderer, its textures, its fonts) as the
// engine's display code holds them: a handle of each kind, which says what it stands
// for and nothing more. Only the platform's layer opens one (engine/platform/sdl.h),
// so no display header names the library, and a port that draws with another one
// changes what the handles point to, not their holders.

namespace engine {

/// One kind of the library's objects, by address; empty by default. A copy copies the
/// handle, never the object: whoever made the object frees it.
template <class Kind>
class NativeHandle {
public:
    constexpr NativeHandle() = default;
    constexpr explicit NativeHandle(void* object) : object_(object) {}
    constexpr void* get() const { return object_; }
    constexpr explicit operator bool() const { return object_ != nullptr; }
    friend constexpr bool operator==(NativeHandle, NativeHandle) = default;

private:
    void* object_ = nullptr;
};

using RendererHandle = NativeHandle<struct RendererKind>;
using TextureHandle = NativeHandle<struct TextureKind>;
using FontHandle = NativeHandle<struct FontKind>;

}  // namespace engine
