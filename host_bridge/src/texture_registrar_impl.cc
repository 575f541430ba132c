#include "texture_registrar_impl.h"

#include <memory>
#include <utility>

namespace flutter {
namespace internal {

namespace {

constexpr int64_t kNoTexture = -1;

// The engine calls these, usually on its render thread.
const FlutterDesktopPixelBuffer* CopyPixelBuffer(size_t width, size_t height, void* user_data) {
  const auto* texture = static_cast<const PixelBufferTexture*>(user_data);
  return texture->CopyPixelBuffer(width, height);
}

const FlutterDesktopGpuSurfaceDescriptor* ObtainDescriptor(size_t width, size_t height,
                                                           void* user_data) {
  const auto* texture = static_cast<const GpuSurfaceTexture*>(user_data);
  return texture->ObtainDescriptor(width, height);
}

void RunUnregistered(void* user_data) {
  std::unique_ptr<std::function<void()>> callback(static_cast<std::function<void()>*>(user_data));
  (*callback)();
}

}  // namespace

int64_t TextureRegistrarImpl::RegisterTexture(TextureVariant* texture) {
  if (texture == nullptr) return kNoTexture;
  FlutterDesktopTextureInfo info = {};
  if (auto* pixel_buffer = std::get_if<PixelBufferTexture>(texture)) {
    info.type = kFlutterDesktopPixelBufferTexture;
    info.pixel_buffer_config.callback = CopyPixelBuffer;
    info.pixel_buffer_config.user_data = pixel_buffer;
  } else if (auto* gpu_surface = std::get_if<GpuSurfaceTexture>(texture)) {
    info.type = kFlutterDesktopGpuSurfaceTexture;
    info.gpu_surface_config.struct_size = sizeof(FlutterDesktopGpuSurfaceTextureConfig);
    info.gpu_surface_config.type = gpu_surface->surface_type();
    info.gpu_surface_config.callback = ObtainDescriptor;
    info.gpu_surface_config.user_data = gpu_surface;
  } else {
    return kNoTexture;
  }
  return FlutterDesktopTextureRegistrarRegisterExternalTexture(texture_registrar_, &info);
}

bool TextureRegistrarImpl::MarkTextureFrameAvailable(int64_t texture_id) {
  return FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(texture_registrar_,
                                                                         texture_id);
}

void TextureRegistrarImpl::UnregisterTexture(int64_t texture_id, std::function<void()> callback) {
  if (!callback) {
    FlutterDesktopTextureRegistrarUnregisterExternalTexture(texture_registrar_, texture_id, nullptr,
                                                            nullptr);
    return;
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(callback));
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(texture_registrar_, texture_id,
                                                          RunUnregistered, owned.release());
}

// Flutter's form does not wait for the engine either.
bool TextureRegistrarImpl::UnregisterTexture(int64_t texture_id) {
  UnregisterTexture(texture_id, nullptr);
  return true;
}

}  // namespace internal
}  // namespace flutter
