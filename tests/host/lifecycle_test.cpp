// Loading and unloading a library, creating and destroying controls, design and run time.
#include <algorithm>

#include "host/host.h"
#include "tests/host/fixture.h"

namespace {

// Checks how a control library and its controls come to life and go away, with the library linked
// in and with it loaded from a module file. The tests drive the host through the fixture's app,
// form and probe, then compare what the probe logged with what the host reports. Numbers reduces
// logged messages to their numbers, in the order received, so a whole sequence can be compared at
// once. A form has to close before the library of its controls can be unloaded.
std::vector<uint16_t> Numbers(const std::vector<ProbeMessage>& messages) {
  std::vector<uint16_t> numbers;
  for (const ProbeMessage& message : messages) numbers.push_back(message.message);
  return numbers;
}

TEST_F(HostTest, LoadsStartsAndStopsTheLibrary) {
  EXPECT_EQ(probeLog.initCalls, 1);
  EXPECT_EQ(probeLog.runtimeFlag, 1);
  EXPECT_EQ(library->Classes(), std::vector<std::string>{"PROBE"});
  // The form closes first, since Unload is refused while controls of the library are alive.
  form->Close();
  app->Unload(*library);
  EXPECT_EQ(probeLog.termCalls, 1);
  EXPECT_EQ(probeLog.wepCalls, 1);
  // Unloading takes the class away too, so even a newly opened form can't create a PROBE.
  EXPECT_EQ(ErrorOf([&] { app->OpenForm().AddControl("PROBE"); }), host::kErrClassNotFound);
  EXPECT_EQ(ErrorOf([&] { app->LoadLibrary("/nonexistent/probe.so"); }), host::kErrLoadingLibrary);
}

TEST_F(HostTest, UnloadIsRefusedWhileItsControlsLive) {
  EXPECT_EQ(ErrorOf([&] { app->Unload(*library); }), host::kErrIllegalFunctionCall);
  // The refusal comes before the library's shutdown entry is called, so the library isn't left
  // half stopped.
  EXPECT_EQ(probeLog.termCalls, 0);
}

TEST_F(HostTest, DesignTimeGivesTheLibraryFlagZero) {
  Start(host::Mode::Design);
  // ProbeLog starts this flag at -1, so 0 shows that the init entry ran and was given 0.
  EXPECT_EQ(probeLog.runtimeFlag, 0);
  EXPECT_EQ(form->GetMode(), host::Mode::Design);
}

TEST_F(HostTest, CreatesAShownChildWindowWithItsMessagesInOrder) {
  // Drops the messages already logged for the fixture's own probe, so the list below belongs to
  // the second control.
  TakeMessages();
  host::Control& second = form->AddControl("PROBE");
  std::vector<uint16_t> expected = {host::kMsgNcCreate, host::kMsgCreate, host::kMsgSize,
                                    host::kMsgMove, host::kMsgPaint};
  EXPECT_EQ(Numbers(TakeMessages()), expected);
  EXPECT_EQ(probe->Name(), "Probe1");
  EXPECT_EQ(second.Name(), "Probe2");
  // The high 16 bits of a control handle are the form's segment. The probe relies on this to make
  // strings for the right form.
  EXPECT_EQ(second.Handle() >> 16, form->Segment());
  EXPECT_NE(second.Handle(), probe->Handle());
  // The probe sizes itself to 20 x 10 on the size message.
  EXPECT_EQ(second.WindowWidth(), 20);
  EXPECT_EQ(second.WindowHeight(), 10);
  platform::WindowSpec shape;
  ASSERT_TRUE(platform::GetWindowSpec(second.Window(), &shape));
  EXPECT_EQ(shape.classStyle, 3u);
  EXPECT_EQ(shape.style, 0x40800000u);
  // The record is zero-filled, of the model's size.
  const auto* record = static_cast<const unsigned char*>(second.Record());
  EXPECT_TRUE(std::all_of(record, record + 42, [](unsigned char b) { return b == 0; }));

  form->Close();
  std::vector<ProbeMessage> messages = TakeMessages();
  // Two controls were on the form, the fixture's probe and the second one, and each gets its
  // destroy message.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const ProbeMessage& m) { return m.message == host::kMsgDestroy; }),
            2);
  EXPECT_EQ(machine.LiveWindows(), 0u);
  // A closed control's handle no longer reaches the host.
  EXPECT_EQ(host::HostGetInstance(second.Handle()), nullptr);
  // The stale lookup reports one fault besides returning null. The Control object itself can still
  // be asked for its old handle after the close.
  EXPECT_EQ(faults.size(), 1u);
}

TEST_F(HostTest, FirstCreationMessageOfEachControlIsNonClientCreate) {
  TakeMessages();
  form->AddControl("PROBE");
  std::vector<uint16_t> numbers = Numbers(TakeMessages());
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.front(), host::kMsgNcCreate);
  auto size = std::find(numbers.begin(), numbers.end(), host::kMsgSize);
  auto paint = std::find(numbers.begin(), numbers.end(), host::kMsgPaint);
  // Compares positions in the log. If no size message came, find would return end() and the check
  // would fail.
  EXPECT_LT(size, paint);
  probe->Refresh();
  EXPECT_EQ(Numbers(TakeMessages()), std::vector<uint16_t>{host::kMsgPaint});
}

TEST_F(HostTest, StandardPropertiesAreTheHosts) {
  EXPECT_EQ(probe->GetString("Name"), "Probe1");
  // Name is entry 0 of the probe's property list, so index and name reach the same property.
  EXPECT_EQ(probe->GetString(0), "Probe1");
  EXPECT_EQ(ErrorOf([&] { probe->Set("Name", "Other"); }), host::kErrPropertyReadOnly);
  probe->Set("Tag", "note");
  EXPECT_EQ(probe->GetString("tag"), "note");
  probe->Set("Left", 7);
  EXPECT_EQ(probe->GetNumber("Left"), 7);
  platform::WindowRect rect;
  ASSERT_TRUE(platform::GetWindowRect(probe->Window(), &rect));
  // Setting Left moves the real window, and the width of 20 that the probe gave itself is kept.
  EXPECT_EQ(rect.x, 7);
  EXPECT_EQ(rect.width, 20);
  TakeMessages();
  EXPECT_EQ(probe->GetNumber("Left"), 7);
  EXPECT_TRUE(TakeMessages().empty());  // the control never sees them
  EXPECT_EQ(ErrorOf([&] { probe->GetNumber("NoSuchThing"); }), host::kErrPropertyNotFound);
  // The probe's list runs from index 0 to 15, so 99 is past its end.
  EXPECT_EQ(ErrorOf([&] { probe->GetNumber(99); }), host::kErrPropertyNotFound);
}

}  // namespace

namespace {

// Works without the fixture, so it installs the machine and the fault hook itself. Results are
// read through the host's own calls and not through probeLog.
TEST(HostModuleTest, LoadsAModuleFileByPathIntoTheSameHost) {
  platform::Machine machine;
  platform::Install(machine);
  std::vector<std::string> faults;
  host::SetFaultHook([&](const std::string& text) { faults.push_back(text); });
  {
    host::Application app(host::Mode::Run);
    host::Library& library = app.LoadLibrary(PROBE_MODULE);
    EXPECT_EQ(library.Classes(), std::vector<std::string>{"PROBE"});
    EXPECT_EQ(machine.LoadedModules(), 1u);
    host::Form& form = app.OpenForm();
    host::Control& probe = form.AddControl("PROBE");
    int16_t number = 0;
    probe.On("Ask", [&](host::EventArgs& e) { number = e.Integer("Number"); });
    probe.Set("Mode", 1);
    EXPECT_EQ(number, 5);
    probe.AddItem("a");
    EXPECT_EQ(probe.GetString("Items", 0), "a");
    EXPECT_EQ(form.LiveStrings(), 1u);  // made by the module, counted by the one host
    form.Close();
    EXPECT_EQ(form.LeakedAtClose(), 0u);
  }
  // The inner block has ended, so app is destroyed, and that alone unloaded the module.
  EXPECT_EQ(machine.LoadedModules(), 0u);
  EXPECT_TRUE(faults.empty());
  // The hook refers to the local faults vector and the platform to the local machine, so both are
  // detached before the test returns.
  host::SetFaultHook(nullptr);
  platform::Uninstall();
}

}  // namespace
