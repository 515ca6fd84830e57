// brellix.exe carries the program's icon as Explorer and the Start menu read
// it: an icon group at the sizes the shell asks for, each image the window's
// picture (the blue key cap with its ton and too) on a transparent ground. The
// zip's copy, stripped of its debugging information, carries the same.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The sizes of the icon group, in the order the build renders them.
const std::vector<int> kIconSizes = {16, 20, 24, 32, 40, 48, 64, 256};
constexpr COLORREF kGround = RGB(255, 0, 255);  // drawn under the icon, to show what is transparent
constexpr int kChannelSlack = 40;  // a sample point's colour may differ by this much from the picture's

#pragma pack(push, 2)
struct GroupEntry {  // one image of an icon group, as the resource holds it
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitsPerPixel;
  DWORD bytes;
  WORD id;
};
struct GroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

class Executable {
 public:
  explicit Executable(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Executable() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Executable(const Executable&) = delete;
  Executable& operator=(const Executable&) = delete;
  bool Loaded() const { return module_ != nullptr; }

  // The bytes of a resource; empty when there is none.
  std::vector<BYTE> Resource(LPCWSTR name, LPCWSTR type) const {
    const HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    if (bytes == nullptr) return {};
    return {bytes, bytes + SizeofResource(module_, found)};
  }

 private:
  HMODULE module_;
};

// The image of the group for the size drawn over kGround; its pixels as 0x00RRGGBB, top row first.
std::vector<std::uint32_t> Drawn(const Executable& exe, std::vector<BYTE>& group, int size) {
  const int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, size, size, LR_DEFAULTCOLOR);
  std::vector<BYTE> image = exe.Resource(MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3) /* RT_ICON */);
  if (image.empty()) return {};
  const HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                              size, size, LR_DEFAULTCOLOR);
  if (icon == nullptr) return {};
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP canvas = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ before = SelectObject(dc, canvas);
  const HBRUSH ground = CreateSolidBrush(kGround);
  const RECT all{0, 0, size, size};
  FillRect(dc, &all, ground);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> drawn(pixels, pixels + static_cast<std::size_t>(size) * size);
  for (std::uint32_t& pixel : drawn) pixel &= 0xFFFFFFU;
  SelectObject(dc, before);
  DeleteObject(ground);
  DeleteObject(canvas);
  DeleteDC(dc);
  DestroyIcon(icon);
  return drawn;
}

bool Near(std::uint32_t pixel, std::uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF);
    const int b = static_cast<int>((rgb >> shift) & 0xFF);
    if (a - b > kChannelSlack || b - a > kChannelSlack) return false;
  }
  return true;
}

// Points of the picture in its own 32 by 32 grid, and their colour there.
struct Sample {
  double x;
  double y;
  std::uint32_t rgb;
  const char* what;
};
constexpr Sample kSamples[] = {
    {0.3, 0.3, 0xFF00FF, "the transparent corner"},
    {22, 16, 0xFFFFFF, "the too"},
    {9, 16, 0xFFFFFF, "the ton"},
    {16, 7, 0x3A72B8, "the cap's light top"},
    {16, 26, 0x1F4F8F, "the cap's face"},
};

void ExpectTheProgramsIcon(const std::wstring& path) {
  SCOPED_TRACE(std::string(path.begin(), path.end()));
  Executable exe(path);
  ASSERT_TRUE(exe.Loaded());
  // The shell's own view: the file has an icon of its own.
  EXPECT_GE(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1U);
  std::vector<BYTE> group = exe.Resource(L"IDI_ICON1", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_GE(group.size(), sizeof(GroupHeader));
  const auto* header = reinterpret_cast<const GroupHeader*>(group.data());
  EXPECT_EQ(header->type, 1);
  ASSERT_EQ(group.size(), sizeof(GroupHeader) + header->count * sizeof(GroupEntry));
  const auto* entries = reinterpret_cast<const GroupEntry*>(group.data() + sizeof(GroupHeader));
  std::vector<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
    EXPECT_EQ(entries[i].width, entries[i].height);
    EXPECT_EQ(entries[i].bitsPerPixel, 32);
  }
  EXPECT_EQ(sizes, kIconSizes);
  for (int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint32_t> drawn = Drawn(exe, group, size);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(size) * size);
    for (const Sample& sample : kSamples) {
      const int x = static_cast<int>(sample.x * size / 32);
      const int y = static_cast<int>(sample.y * size / 32);
      const std::uint32_t pixel = drawn[static_cast<std::size_t>(y) * size + x];
      EXPECT_TRUE(Near(pixel, sample.rgb)) << sample.what << " at " << x << "," << y << " is " << std::hex << pixel;
    }
  }
}

TEST(ProgramIcon, TheBuiltProgramCarriesThePicture) { ExpectTheProgramsIcon(BRELLIX_EXE_PATH); }

#ifdef BRELLIX_PORTABLE_EXE_PATH
TEST(ProgramIcon, TheZipsProgramCarriesThePicture) { ExpectTheProgramsIcon(BRELLIX_PORTABLE_EXE_PATH); }
#endif

}  // namespace
