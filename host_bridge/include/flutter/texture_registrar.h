// External textures of a plug-in, over the embedding's texture registrar.
#ifndef HOST_BRIDGE_FLUTTER_TEXTURE_REGISTRAR_H_
#define HOST_BRIDGE_FLUTTER_TEXTURE_REGISTRAR_H_

#include <flutter_texture_registrar.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace flutter {

// A texture whose frames are pixel buffers. The callback usually runs on the
// render thread, and the buffer it returns must stay valid until the texture
// is unregistered.
class PixelBufferTexture {
 public:
  typedef std::function<const FlutterDesktopPixelBuffer*(size_t width, size_t height)>
      CopyBufferCallback;

  explicit PixelBufferTexture(CopyBufferCallback copy_buffer_callback)
      : copy_buffer_callback_(std::move(copy_buffer_callback)) {}

  // The pixels of a frame of the given size.
  const FlutterDesktopPixelBuffer* CopyPixelBuffer(size_t width, size_t height) const {
    return copy_buffer_callback_(width, height);
  }

 private:
  const CopyBufferCallback copy_buffer_callback_;
};

// A texture whose frames are GPU surfaces of one type.
class GpuSurfaceTexture {
 public:
  typedef std::function<const FlutterDesktopGpuSurfaceDescriptor*(size_t width, size_t height)>
      ObtainDescriptorCallback;

  GpuSurfaceTexture(FlutterDesktopGpuSurfaceType surface_type,
                    ObtainDescriptorCallback obtain_descriptor_callback)
      : surface_type_(surface_type),
        obtain_descriptor_callback_(std::move(obtain_descriptor_callback)) {}

  // The surface of a frame of the given size.
  const FlutterDesktopGpuSurfaceDescriptor* ObtainDescriptor(size_t width, size_t height) const {
    return obtain_descriptor_callback_(width, height);
  }

  FlutterDesktopGpuSurfaceType surface_type() const { return surface_type_; }

 private:
  const FlutterDesktopGpuSurfaceType surface_type_;
  const ObtainDescriptorCallback obtain_descriptor_callback_;
};

typedef std::variant<PixelBufferTexture, GpuSurfaceTexture> TextureVariant;

// Every member may be called from any thread.
class TextureRegistrar {
 public:
  virtual ~TextureRegistrar() = default;

  // Returns the texture's id; -1 when the engine refused it. *texture must
  // outlive the registration.
  virtual int64_t RegisterTexture(TextureVariant* texture) = 0;

  // Asks the engine for a new frame of the texture; false for an unknown id.
  virtual bool MarkTextureFrameAvailable(int64_t texture_id) = 0;

  // Unregisters the texture asynchronously; callback (may be empty) runs
  // when that is done.
  virtual void UnregisterTexture(int64_t texture_id, std::function<void()> callback) = 0;

  // Deprecated: unregisters without waiting for the engine, whatever the
  // name suggests; always true.
  virtual bool UnregisterTexture(int64_t texture_id) = 0;
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_TEXTURE_REGISTRAR_H_
