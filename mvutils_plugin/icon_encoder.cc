#include "icon_encoder.h"

#include <windows.h>

#include <cstring>

#include <win_constants/gdiplus.h>
#include <win_resources/scoped_com.h>
#include <win_resources/scoped_gdi.h>
#include <win_resources/scoped_handles.h>

namespace mvutils {

namespace {

using win_resources::ScopedComPtr;
using win_resources::ScopedIcon;
using win_resources::ScopedLibrary;

constexpr UINT kIconPixels = 256;
constexpr wchar_t kPngMimeType[] = L"image/png";

// Names SHDefExtractIconW, shell32's export of ordinal 6. ExtractIconPng
// binds it when an icon is asked for, so that a shell32 without it fails that
// icon, not the loading of the plug-in.
constexpr WORD kShDefExtractIconOrdinal = 6;
using ShDefExtractIconFunction = HRESULT(WINAPI*)(LPCWSTR icon_file, int index, UINT flags,
                                                  HICON* large_icon, HICON* small_icon,
                                                  UINT icon_sizes);

// Finds the class id of the first encoder whose MIME type is exactly PNG's.
bool FindPngEncoder(CLSID& encoder_id) {
  UINT count = 0;
  UINT bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  // Sizes the table in bytes, not in entries: the strings it points to follow
  // it.
  std::vector<BYTE> table(bytes, 0);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(table.data());
  if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (encoders[i].MimeType != nullptr && std::wcscmp(encoders[i].MimeType, kPngMimeType) == 0) {
      encoder_id = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

// Returns the whole content of the stream, or nothing when any part of it
// cannot be read back.
std::vector<std::uint8_t> ReadWholeStream(IStream* stream) {
  STATSTG stat = {};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
  const ULONG size = static_cast<ULONG>(stat.cbSize.QuadPart);
  if (size == 0 || stat.cbSize.QuadPart != size) return {};
  LARGE_INTEGER start = {};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return {};
  std::vector<std::uint8_t> bytes(size, 0);
  ULONG read = 0;
  if (stream->Read(bytes.data(), size, &read) != S_OK || read != size) return {};
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> ExtractIconPng(const std::wstring& path) {
  // Refuses a path holding a NUL: the shell would take the file named by the
  // text before it.
  if (path.find(L'\0') != std::wstring::npos) return {};
  // Loads shell32 only from the system folder, never a shell32.dll beside the
  // client.
  const ScopedLibrary shell32(
      LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  const auto extract_icon = shell32
                                ? reinterpret_cast<ShDefExtractIconFunction>(GetProcAddress(
                                      shell32.get(), MAKEINTRESOURCEA(kShDefExtractIconOrdinal)))
                                : nullptr;
  if (extract_icon == nullptr) return {};
  ScopedIcon icon;
  // Trusts no result on its own: only a returned handle counts.
  extract_icon(path.c_str(), 0, 0, icon.receive(), nullptr, kIconPixels);
  if (!icon) return {};

  Gdiplus::Bitmap bitmap(icon.get());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return {};

  ScopedComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.receive()))) return {};

  CLSID png_encoder = {};
  if (!FindPngEncoder(png_encoder)) return {};
  // Gives up on a failed save, which may leave a partial image in the stream:
  // a broken PNG must never pass for an icon.
  if (bitmap.Save(stream.get(), &png_encoder, nullptr) != Gdiplus::Ok) return {};
  return ReadWholeStream(stream.get());
}

std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    text += kBase64Alphabet[b0 >> 2];
    text += kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text += kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
    text += kBase64Alphabet[b2 & 63];
  }
  const size_t left = bytes.size() - i;
  if (left == 1) {
    const unsigned b0 = bytes[i];
    text += kBase64Alphabet[b0 >> 2];
    text += kBase64Alphabet[(b0 & 3) << 4];
    text += "==";
  } else if (left == 2) {
    const unsigned b0 = bytes[i], b1 = bytes[i + 1];
    text += kBase64Alphabet[b0 >> 2];
    text += kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text += kBase64Alphabet[(b1 & 15) << 2];
    text += '=';
  }
  return text;
}

std::string GetFileIconBase64(const std::wstring& path) {
  const std::vector<std::uint8_t> png = ExtractIconPng(path);
  return png.empty() ? std::string() : Base64Encode(png);
}

}  // namespace mvutils
