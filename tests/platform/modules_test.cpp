// Modules, string and bitmap resources, windows and painting, message boxes.
#include <cstring>
#include <vector>

#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

// Writes the lowest byte first, the order .BMP fields use, so Put(out, 40, 4) appends 40, 0, 0, 0.
// A count of bytes above four would shift a 32-bit value too far.
static void Put(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A bottom-up .BMP file of width x height; pixel (x, y) has colour index (x + y) % 16, or the
// colour of that palette entry at 24 bits.
static std::vector<unsigned char> MakeBmp(int width, int height, int depth, const uint32_t* palette) {
  // Rows are padded to a multiple of four bytes: 28 pixels at 4 bits need 14 bytes and take 16,
  // while 24 pixels at 24 bits fill 72 exactly.
  int stride = (depth * width + 31) / 32 * 4;
  int colours = depth == 4 ? 16 : 0;
  // Pixels start after the 14-byte file header, the 40-byte info header and the palette: 118 at 4
  // bits, 54 at 24 bits.
  uint32_t offset = 14 + 40 + 4 * colours;
  std::vector<unsigned char> out = {'B', 'M'};
  Put(out, offset + stride * height, 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  for (uint32_t value : {40u, uint32_t(width), uint32_t(height)}) Put(out, value, 4);
  Put(out, 1, 2);
  Put(out, depth, 2);
  // The last six info header fields are zero except the fifth, the number of palette entries in
  // use.
  for (int i = 0; i < 6; ++i) Put(out, i == 4 ? colours : 0, 4);
  for (int i = 0; i < colours; ++i) Put(out, palette[i], 4);
  // The bottom row is stored first, yet row still counts from the top, so the colour formula holds
  // for (x, y) with y = 0 at the top.
  for (int row = height - 1; row >= 0; --row) {
    std::vector<unsigned char> line(stride, 0);
    for (int x = 0; x < width; ++x) {
      int index = (x + row) % 16;
      if (depth == 4) {
        // Two pixels share a byte, the left one in the high half.
        line[x / 2] |= x % 2 ? index : index << 4;
      } else {
        for (int b = 0; b < 3; ++b) line[3 * x + b] = static_cast<unsigned char>(palette[index] >> (8 * b));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

class ModulesTest : public MachineTest {
 protected:
  // The vectors must be filled before their addresses go into bitmaps and must not change size
  // afterwards, since the table holds bare pointers. The three bytes of each palette entry differ,
  // so swapped colour channels would show; entry 8 is 0x797A7B.
  ModulesTest() {
    for (uint32_t i = 0; i < 16; ++i) palette[i] = i * 0x0F0F0F + 0x010203;
    fourBit = MakeBmp(28, 28, 4, palette);
    deep = MakeBmp(24, 22, 24, palette);
    bitmaps[0] = {102, fourBit.data(), fourBit.size()};
    bitmaps[1] = {104, deep.data(), deep.size()};
    bitmaps[2] = {105, deep.data(), deep.size() - 1};  // cut short
    table = ModuleResources{strings, 3, bitmaps, 3, exports, 1};
  }

  uint32_t palette[16];
  std::vector<unsigned char> fourBit, deep;
  StringResource strings[3] = {{7, "Please insert disk %u"}, {8, "äöü"}, {9, ""}};
  BitmapResource bitmaps[3];
  // The address serves only for comparison with what GetProcAddress returns; it is not called
  // through the table.
  ModuleExport exports[1] = {{"Marker", reinterpret_cast<void*>(&Put)}};
  ModuleResources table;
};

TEST_F(ModulesTest, LoadStringCutsAsWindows) {
  uint16_t instance = RegisterModule(&table);
  ASSERT_NE(instance, 0);
  char buffer[100];
  EXPECT_EQ(LoadString(instance, 7, buffer, sizeof buffer), 21);
  EXPECT_STREQ(buffer, "Please insert disk %u");
  // The size includes the closing zero, so 7 leaves room for six letters.
  EXPECT_EQ(LoadString(instance, 7, buffer, 7), 6);
  EXPECT_STREQ(buffer, "Please");
  // Five bytes are left for text; the third letter would need bytes five and six, so the result
  // stops at four.
  EXPECT_EQ(LoadString(instance, 8, buffer, 6), 4);  // no half of a two-byte character
  EXPECT_STREQ(buffer, "äö");
  // An empty string and a missing id both return 0, so the result alone can't tell them apart.
  EXPECT_EQ(LoadString(instance, 9, buffer, sizeof buffer), 0);
  EXPECT_EQ(LoadString(instance, 10, buffer, sizeof buffer), 0);
  EXPECT_EQ(LoadString(instance + 1, 7, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetProcAddress(instance, "Marker"), reinterpret_cast<void*>(&Put));
  EXPECT_EQ(GetProcAddress(instance, "Other"), nullptr);
  FreeLibrary(instance);
  EXPECT_EQ(machine.LoadedModules(), 0u);
}

TEST_F(ModulesTest, LoadLibraryOpensASharedObject) {
  uint16_t instance = LoadLibrary(PLATFORM_TEST_MODULE);
  ASSERT_NE(instance, 0);
  // A second load returns the same handle but must be matched by its own FreeLibrary;
  // LoadedModules counts modules, not loads, and stays at 1 after the first release.
  EXPECT_EQ(LoadLibrary(PLATFORM_TEST_MODULE), instance);
  char buffer[100];
  EXPECT_GT(LoadString(instance, 1001, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Grüße aus einem Modul");
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(instance, "TestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  FreeLibrary(instance);
  EXPECT_EQ(machine.LoadedModules(), 1u);
  FreeLibrary(instance);
  EXPECT_EQ(machine.LoadedModules(), 0u);
  EXPECT_EQ(LoadLibrary("/no/such/module.so"), 0);
}

TEST_F(ModulesTest, BitmapsPaintIntoTheWindow) {
  uint16_t instance = RegisterModule(&table);
  uint16_t picture = LoadBitmap(instance, 102);
  uint16_t wide = LoadBitmap(instance, 104);
  ASSERT_NE(picture, 0);
  ASSERT_NE(wide, 0);
  EXPECT_EQ(LoadBitmap(instance, 105), 0);
  EXPECT_EQ(LoadBitmap(instance, 103), 0);
  int16_t width = 0, height = 0;
  ASSERT_TRUE(GetBitmapSize(picture, &width, &height));
  EXPECT_EQ(width, 28);
  EXPECT_EQ(height, 28);
  ASSERT_TRUE(GetBitmapSize(wide, &width, &height));
  EXPECT_EQ(width, 24);
  EXPECT_EQ(height, 22);
  // (5 + 3) % 16 is 8. Read upside down, row 3 would be row 18 and give entry 7.
  EXPECT_EQ(ReadBitmap(wide).At(5, 3), palette[8]);

  uint16_t window = CreateHostWindow(WindowSpec{3, 0x40800000, 10, 20, 100, 50});
  ASSERT_NE(window, 0);
  // With kSwpNoMove the zero coordinates are ignored: the window stays at 10, 20 and only its size
  // changes.
  ASSERT_TRUE(SetWindowPos(window, 0, 0, 0, 28, 28, kSwpNoMove | kSwpNoZOrder));
  WindowRect rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.y, 20);
  EXPECT_EQ(rect.width, 28);
  EXPECT_EQ(rect.height, 28);

  PaintStruct paint{};
  uint16_t dc = BeginPaint(window, &paint);
  ASSERT_NE(dc, 0);
  uint16_t memory = CreateCompatibleDC(dc);
  ASSERT_NE(memory, 0);
  EXPECT_EQ(SelectObject(memory, picture), 0);
  EXPECT_FALSE(DeleteObject(picture));  // still selected
  EXPECT_FALSE(BitBlt(dc, 0, 0, 28, 28, memory, 0, 0, 0x00EE0086));
  EXPECT_TRUE(BitBlt(dc, 0, 0, 28, 28, memory, 0, 0, kSrcCopy));
  // Selecting 0 takes the picture out of the context and returns it, which leaves it free for the
  // DeleteObject below.
  EXPECT_EQ(SelectObject(memory, 0), picture);
  EXPECT_TRUE(DeleteDC(memory));
  EndPaint(window, &paint);

  Surface surface = ReadSurface(window);
  ASSERT_EQ(surface.width, 28);
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 28; ++x) ASSERT_EQ(surface.At(x, y), palette[(x + y) % 16]) << x << "," << y;

  // Only the two bitmaps still count, as the memory context is deleted and painting has ended.
  EXPECT_EQ(machine.LiveGdiObjects(), 2u);
  EXPECT_TRUE(DeleteObject(picture));
  EXPECT_TRUE(DeleteObject(wide));
  EXPECT_FALSE(DeleteObject(wide));
  EXPECT_EQ(machine.LiveGdiObjects(), 0u);
  EXPECT_TRUE(DestroyHostWindow(window));
  EXPECT_EQ(machine.LiveWindows(), 0u);
  FreeLibrary(instance);
}

// With no handler set, the answer is Cancel where the box offers it, otherwise No, and OK only
// when there is nothing else.
TEST_F(ModulesTest, MessageBoxDefaultsChangeNothing) {
  struct Case {
    uint16_t type;
    int16_t answer;
  } cases[] = {{kMbOk, kIdOk}, {kMbOkCancel, kIdCancel}, {kMbYesNoCancel, kIdCancel}, {kMbYesNo, kIdNo}};
  for (const Case& c : cases) EXPECT_EQ(MessageBox(0, "text", "KEEPSAKE", c.type), c.answer) << c.type;

  std::string seen;
  machine.SetMessageBoxHandler([&](const std::string& text, const std::string& caption, uint16_t type) {
    seen = caption + ": " + text + " " + std::to_string(type);
    machine.Eject('A');  // an answer may change the machine
    return kIdYes;
  });
  EXPECT_EQ(MessageBox(0, "Overwrite?", "KEEPSAKE", kMbYesNo), kIdYes);
  EXPECT_EQ(seen, "KEEPSAKE: Overwrite? 4");
  EXPECT_FALSE(machine.HasDisk('A'));
  // Clearing the handler brings the default answer back, and drops the lambda that refers to the
  // local string.
  machine.SetMessageBoxHandler(nullptr);
  EXPECT_EQ(MessageBox(0, "again", "KEEPSAKE", kMbYesNo), kIdNo);
}

}  // namespace
}  // namespace platform_test
