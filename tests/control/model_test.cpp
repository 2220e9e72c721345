// model_test.cpp: the model the library registers, its properties as an application sees
// them, and the design-time picture.
#include <gtest/gtest.h>

#include <cstring>

#include "control/entries.h"
#include "control/model.h"
#include "run/events.h"
#include "control/module_state.h"
#include "platform/platform.h"
#include "tests/rig/rig.h"

namespace {

// These tests hold the library to what a host relies on: the registered model with its property
// and event tables, the behaviour of the properties as an application uses them, and the picture
// shown at design time. The first test compares the model field by field with the table of rows
// below, whose order and offsets must match the control's record. The others go through a rig or a
// host application. The picture tests follow the module state, which is shared by all uses of the
// library in the process, so each of them has to leave it with no use counted.
struct Row {
  const char* name;
  uint32_t flags;
  uint8_t offset;
};

// The property table from index 6 on, as the host relies on it.
const Row kTable[] = {
    {"Action", 0x02C02, 0},           {"QueryOverwrite", 0x12204, 2},
    {"IgnoreTimestamp", 0x12204, 4},  {"Language", 0x12206, 6},
    {"DefaultEvents", 0x12204, 8},    {"DiskNumber", 0x03802, 10},
    {"FreeSpace", 0x03803, 12},       {"Result", 0x03802, 16},
    {"BackupStartPath", 0x12201, 18}, {"BackupPath", 0x03801, 22},
    {"BackupDrive", 0x03801, 26},     {"BackupDir", 0x03801, 30},
    {"BackupName", 0x03801, 34},      {"BackupExt", 0x03801, 38},
    {"BackupDate", 0x03801, 42},      {"BackupTime", 0x03801, 46},
    {"BackupSize", 0x03803, 50},      {"BackupRead", 0x03803, 54},
    {"BackupWritten", 0x03803, 58},   {"FilePath", 0x03801, 62},
    {"FileDrive", 0x03801, 66},       {"FileDir", 0x03801, 70},
    {"FileName", 0x03801, 74},        {"FileExt", 0x03801, 78},
    {"FileDate", 0x03801, 82},        {"FileTime", 0x03801, 86},
    {"FileAttr", 0x03802, 90},        {"FileSize", 0x03803, 92},
    {"FileRead", 0x03803, 96},        {"FileWritten", 0x03803, 100},
    {"FileNums", 0x03802, 104},       {"FileListCount", 0x03802, 106},
    {"FileListIndex", 0x03802, 108},  {"SelectedFiles", 0x03802, 110},
    {"WrongDiskNumber", 0x03802, 112}, {"FileListPath", 0x05901, 0},
    {"FileListDate", 0x05901, 0},     {"FileListTime", 0x05901, 0},
    {"FileListSize", 0x05903, 0},     {"FileListAttribut", 0x05902, 0},
    {"FileListCompressedSize", 0x05903, 0}, {"FileListDiskNumber", 0x05902, 0},
    {"FileListRestore", 0x04D04, 0},
};

TEST(Model, RecordPropertiesAndEvents) {
  // Version 0 gets the same model as 0x0300, and the older 0x0100 below is also answered with a
  // model marked 0x0300.
  EXPECT_EQ(VBGETMODELINFO(0), VBGETMODELINFO(0x0300));
  const host::ModelInfo& info = *VBGETMODELINFO(0x0100);
  EXPECT_EQ(info.version, 0x0300);
  ASSERT_NE(info.models[0], nullptr);
  // A null pointer ends the list of models after the first.
  EXPECT_EQ(info.models[1], nullptr);
  const host::ControlModel& model = *info.models[0];
  EXPECT_EQ(model.version, 0x0300);
  EXPECT_EQ(model.flags, 0xB0u);
  EXPECT_EQ(model.classStyle, 3);
  EXPECT_EQ(model.windowStyle, 0x40800000u);
  EXPECT_EQ(model.instanceSize, 298);
  EXPECT_EQ(model.bitmapId, 102);
  EXPECT_STREQ(model.defaultName, "Backup");
  EXPECT_STREQ(model.className, "KEEPSAKE");
  EXPECT_EQ(model.parentClassName, nullptr);
  // Indexes count from the start of the whole property list, where six standard entries come
  // first. So 6 is the first row of kTable, Action.
  EXPECT_EQ(model.defaultProperty, 6);
  EXPECT_EQ(model.defaultEvent, 3);
  EXPECT_EQ(model.valueProperty, 6);
  EXPECT_EQ(model.controlVersion, 3100);

  // The standard properties are small negative numbers in the list, not pointers, so they are
  // compared as plain values.
  const host::PropertyListEntry standard[] = {-1, -2, -13, -26, -6, -7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(model.properties[i], standard[i]) << i;
  for (size_t i = 0; i < std::size(kTable); ++i) {
    // From index 6 on an entry is the address of a PropertyInfo stored as a number, hence the cast
    // back to a pointer.
    const auto* property = reinterpret_cast<const host::PropertyInfo*>(model.properties[6 + i]);
    ASSERT_NE(property, nullptr) << 6 + i;
    EXPECT_STREQ(property->name, kTable[i].name) << 6 + i;
    // The published names have no standard entries in front, so they are indexed by the row alone.
    // Adding a property means changing both lists at the same place.
    EXPECT_STREQ(keepsake::kPropertyNames[i], kTable[i].name) << "the published name of " << 6 + i;
    EXPECT_EQ(property->flags, kTable[i].flags) << kTable[i].name;
    EXPECT_EQ(property->offset, kTable[i].offset) << kTable[i].name;
    EXPECT_EQ(property->info, 0) << kTable[i].name;
    EXPECT_EQ(property->defaultValue, 0) << kTable[i].name;
  }
  // Six standard entries and 43 rows fill the indexes 0 to 48, and a zero at 49 ends the list.
  EXPECT_EQ(model.properties[49], 0);

  // Index 9 is row 3 of the table, Language.
  const auto* language = reinterpret_cast<const host::PropertyInfo*>(model.properties[9]);
  EXPECT_EQ(language->enumBound, 2);
  // The texts stand one after another, each with its own terminator, so a string comparison would
  // stop after the first. The lengths are 12 and 11 bytes, and the literal's closing zero makes
  // 24: an empty text that ends the list.
  EXPECT_EQ(std::memcmp(language->enumTexts, "0 - English\0" "1 - German\0", 24), 0);

  for (uint16_t i = 0; i < keepsake::kEventCount; ++i) {
    // The addresses are compared, so the model has to point at the shared event table and not at
    // copies.
    EXPECT_EQ(model.events[i], &keepsake::kEvents[i]);
  }
  EXPECT_EQ(model.events[keepsake::kEventCount], nullptr);
  EXPECT_STREQ(model.events[3]->name, "Progress");
}

TEST(Model, ANewControlHasItsDefaults) {
  rig::Rig rig;
  EXPECT_EQ(rig.Control().Name(), "Backup1");
  // The table gives a default of 0 for this property as for the others, so the true seen here does
  // not come from there.
  EXPECT_TRUE(rig.Control().GetBool("QueryOverwrite"));
  for (const char* zero : {"Action", "IgnoreTimestamp", "Language", "DefaultEvents", "Result",
                           "DiskNumber", "FileListCount"}) {
    EXPECT_EQ(rig.Number(zero), 0) << zero;
  }
  // Rows 8 to 25 run from BackupStartPath to FileTime. The low byte of the flags is the type,
  // which leaves out the three numeric backup sizes among them.
  for (size_t i = 8; i <= 25; ++i) {
    if ((kTable[i].flags & 0xFF) != host::kTypeString) continue;
    EXPECT_EQ(rig.Text(kTable[i].name), "") << kTable[i].name;
  }
}

TEST(Model, SettingsAtDesignTimeAndTheirLimits) {
  rig::Options options;
  options.mode = host::Mode::Design;
  rig::Rig rig(options);
  // Each switch is set to the opposite of its default, so a write that was lost would be noticed.
  rig.Set("QueryOverwrite", 0);
  rig.Set("IgnoreTimestamp", 1);
  rig.Set("Language", 1);
  rig.Set("DefaultEvents", 1);
  rig.Set("BackupStartPath", std::string("A:\\SAVE\\DATA.001"));
  EXPECT_FALSE(rig.Control().GetBool("QueryOverwrite"));
  EXPECT_TRUE(rig.Control().GetBool("IgnoreTimestamp"));
  EXPECT_EQ(rig.Number("Language"), 1);
  EXPECT_TRUE(rig.Control().GetBool("DefaultEvents"));
  EXPECT_EQ(rig.Text("BackupStartPath"), "A:\\SAVE\\DATA.001");
  const keepsake::ControlInstance* record = rig.Record();
  EXPECT_EQ(record->QueryOverwrite, 0);
  EXPECT_EQ(record->Language, 1);

  // The bound of 2 in the property table allows 0 and 1. The value 2 is refused and the earlier
  // setting stays.
  EXPECT_EQ(rig.Try([&] { rig.Set("Language", 2); }), 380);
  EXPECT_EQ(rig.Number("Language"), 1);
  // Run-time properties are not among the design-time settings: no run at design time.
  EXPECT_EQ(rig.Action(1), 387);
  EXPECT_EQ(rig.Number("Action"), 0);
  EXPECT_TRUE(rig.Events().empty());
}

TEST(Model, RunTimeOutputsAreReadOnlyAndArraysNeedAnElement) {
  rig::Rig rig;
  for (const char* output : {"DiskNumber", "Result", "BackupSize", "FileListCount"}) {
    EXPECT_EQ(rig.Try([&] { rig.Set(output, 3); }), 383) << output;
  }
  EXPECT_EQ(rig.Try([&] { rig.Set("BackupPath", std::string("X")); }), 383);
  // An array property read without an index fails with 385, while an index outside the list gives
  // 381.
  EXPECT_EQ(rig.Try([&] { rig.Text("FileListPath"); }), 385);
  // The values are written straight into the record, which shows that the properties are read from
  // the fields at the time of the call.
  rig.Record()->WrongDiskNumber = 7;
  rig.Record()->FreeSpace = 123456;
  EXPECT_EQ(rig.Number("WrongDiskNumber"), 7);
  EXPECT_EQ(rig.Number("FreeSpace"), 123456);
}

TEST(Model, DesignTimeWindowShowsThePictureLoadedOnceForAllUses) {
  rig::Options options;
  options.mode = host::Mode::Design;
  // The rig loads nothing, so the test can load the library itself and keep the handle it needs
  // for the Unload further down.
  options.load = rig::Load::None;
  rig::Rig rig(options);
  keepsake::ModuleState& module = keepsake::Module();
  host::Library& library = rig.App().LoadLinkedLibrary(
      {LibMain, WEP, VBGETMODELINFO, VBINITCC, VBTERMCC}, ModuleResources());
  // Starting a design use loads the picture at once, before any control exists.
  EXPECT_EQ(rig.Machine().Calls(platform::Service::LoadBitmap), 1u);
  EXPECT_EQ(module.BitmapLoaded, 1);
  EXPECT_EQ(module.BitmapWidth, 28);
  EXPECT_EQ(module.BitmapHeight, 28);

  host::Form& form = rig.App().OpenForm();
  host::Control& control = form.AddControl("KEEPSAKE");
  EXPECT_EQ(control.WindowWidth(), 28);
  EXPECT_EQ(control.WindowHeight(), 28);
  control.Refresh();
  platform::Surface picture = platform::ReadBitmap(module.DesignBitmap);
  platform::Surface window = platform::ReadSurface(control.Window());
  ASSERT_EQ(picture.width, 28);
  // The window may be larger than the picture, so just its top left 28 by 28 pixels are compared.
  ASSERT_GE(window.width, 28);
  ASSERT_GE(window.height, 28);
  int differing = 0;
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < 28; ++x) differing += window.At(x, y) != picture.At(x, y);
  }
  EXPECT_EQ(differing, 0);
  // A blank picture would match a blank window, so at least one pixel must not be white.
  EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), platform::kWhite), 28 * 28);

  // A second use of the library shares the picture; only the last end deletes it.
  VBINITCC(0x0300, 0);
  EXPECT_EQ(module.UseCount, 2);
  EXPECT_EQ(rig.Machine().Calls(platform::Service::LoadBitmap), 1u);
  VBTERMCC();
  // The use count went from 2 to 1, so the picture has to stay for the use that is left.
  EXPECT_EQ(module.BitmapLoaded, 1);
  // The form is closed while the library is still loaded, because its control's window uses the
  // library's code and picture.
  form.Close();
  rig.App().Unload(library);
  EXPECT_EQ(module.UseCount, 0);
  EXPECT_EQ(module.BitmapLoaded, 0);
  EXPECT_EQ(rig.Machine().LiveGdiObjects(), 0u);
}

TEST(Model, RunTimeWindowIsEmptyAndNoPictureIsLoaded) {
  rig::Rig rig;
  EXPECT_EQ(rig.Machine().Calls(platform::Service::LoadBitmap), 0u);
  EXPECT_EQ(keepsake::Module().BitmapLoaded, 0);
  EXPECT_EQ(rig.Control().WindowWidth(), 0);
  EXPECT_EQ(rig.Control().WindowHeight(), 0);
  uint64_t copies = rig.Machine().Calls(platform::Service::BitBlt);
  rig.Control().Refresh();
  // Painting still makes its one BitBlt call at run time; with a size of 0 by 0 it has nothing to
  // copy.
  EXPECT_EQ(rig.Machine().Calls(platform::Service::BitBlt), copies + 1);
  EXPECT_EQ(platform::ReadSurface(rig.Control().Window()).pixels.size(), 0u);
  EXPECT_EQ(rig.Machine().LiveGdiObjects(), 0u);
}

// The last end of a design use forgets the picture's size too, so that a later run-time use
// of the library in the same process keeps its window empty.
TEST(Model, ARunTimeUseAfterTheLastDesignUseHasAnEmptyWindow) {
  // No rig here: two host applications follow each other on one machine, and the module state has
  // to carry over from the first to the second.
  platform::Machine machine;
  platform::Install(machine);
  const host::LibraryEntries entries = {LibMain, WEP, VBGETMODELINFO, VBINITCC, VBTERMCC};
  {
    host::Application design(host::Mode::Design);
    host::Library& library = design.LoadLinkedLibrary(entries, ModuleResources());
    EXPECT_EQ(keepsake::Module().BitmapWidth, 28);
    // This ends the last design use. Width and height have to return to 0 with it, since a new
    // control takes its window size from them.
    design.Unload(library);
  }
  EXPECT_EQ(keepsake::Module().BitmapWidth, 0);
  EXPECT_EQ(keepsake::Module().BitmapHeight, 0);
  {
    host::Application run(host::Mode::Run);
    host::Library& library = run.LoadLinkedLibrary(entries, ModuleResources());
    host::Form& form = run.OpenForm();
    host::Control& control = form.AddControl("KEEPSAKE");
    EXPECT_EQ(control.WindowWidth(), 0);
    EXPECT_EQ(control.WindowHeight(), 0);
    form.Close();
    run.Unload(library);
  }
  EXPECT_EQ(machine.LiveGdiObjects(), 0u);
  // Comes last, after both applications are gone, because they work on the installed machine.
  platform::Uninstall();
}

TEST(Model, APictureThatCannotBeLoadedRefusesTheDesignUse) {
  rig::Options options;
  options.mode = host::Mode::Design;
  options.load = rig::Load::None;
  rig::Rig rig(options);
  // The fault has to be set before the library is loaded, as the picture is loaded during that
  // call.
  rig.Machine().FailAt(platform::Service::LoadBitmap, 1, 0);
  int32_t error = rig.Try([&] {
    rig.App().LoadLinkedLibrary({LibMain, WEP, VBGETMODELINFO, VBINITCC, VBTERMCC},
                                ModuleResources());
  });
  EXPECT_EQ(error, 48);
  // The use is counted although it failed to begin.
  EXPECT_EQ(keepsake::Module().UseCount, 1);
  EXPECT_EQ(keepsake::Module().BitmapLoaded, 0);
  // After the refusal the control class is not available to a form, which reports 423.
  EXPECT_EQ(rig.Try([&] { rig.App().OpenForm().AddControl("KEEPSAKE"); }), 423);
  keepsake::Module().UseCount = 0;  // the host never ends a use that failed to begin
}

}  // namespace
