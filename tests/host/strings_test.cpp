// String and counted-string handles: misuse is caught and named, leaks are counted.
#include <cstdio>
#include <cstring>
#include <functional>

#include "host/host.h"
#include "host/strings.h"
#include "tests/host/fixture.h"

namespace {

// Checks that the host catches misuse of string handles and accounts for strings that are left
// behind. The fixture collects fault reports in faults, and the tests search them with Has for the
// part that identifies the mistake. String handles belong to a form through its segment, counted
// strings have a count of their own, and a report can name the place in the source where the
// handle was made.
bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

TEST_F(HostTest, HandlesHoldCopiesOfTheirBytes) {
  char text[] = "abc";
  host::StringHandle string = host::HostCreateString(form->Segment(), text);
  // The length is passed separately, so the zero in the middle is kept as data.
  host::CountedString counted = host::HostCreateCountedString("a\0b", 3);
  text[0] = 'z';
  EXPECT_STREQ(host::HostStringText(string), "abc");
  uint16_t length = 0;
  const char* bytes = static_cast<const char*>(host::HostCountedStringData(counted, &length));
  EXPECT_EQ(std::string(bytes, length), std::string("a\0b", 3));
  // A null pointer is accepted with length 0 and still makes a handle that has to be freed.
  host::CountedString empty = host::HostCreateCountedString(nullptr, 0);
  EXPECT_STREQ(host::HostCountedStringText(empty), "");
  // Counts just the plain string. The two counted strings alive here show up in LiveCountedStrings
  // instead.
  EXPECT_EQ(form->LiveStrings(), 1u);
  host::HostFreeString(string);
  host::HostFreeCountedString(counted);
  host::HostFreeCountedString(empty);
  EXPECT_EQ(form->LiveStrings(), 0u);
  EXPECT_TRUE(faults.empty());
}

TEST_F(HostTest, MisuseNamesTheHandleAndWhereItWasMade) {
  host::StringHandle string = host::HostCreateString(form->Segment(), "x");
  host::HostFreeString(string);
  // The second free is reported and does nothing more, so the test can go on using the handle
  // value below.
  host::HostFreeString(string);
  ASSERT_EQ(faults.size(), 1u);
  char name[16];
  // Written as 0x and eight upper-case hex digits, the form in which the report shows a handle.
  std::snprintf(name, sizeof name, "0x%08X", string);
  EXPECT_TRUE(Has(faults[0], name)) << faults[0];
  EXPECT_TRUE(Has(faults[0], "strings_test.cpp:")) << faults[0];
  EXPECT_TRUE(Has(faults[0], "freed again")) << faults[0];

  struct Case {
    const char* what;
    std::function<void()> misuse;
    const char* text;
  };
  // Stays alive through the loop because two cases pass it where another kind of handle is
  // expected. It is freed after them.
  host::CountedString counted = host::HostCreateCountedString("c", 1);
  const Case cases[] = {
      {"use after free", [&] { host::HostStringText(string); }, "used a freed"},
      {"never made", [&] { host::HostFreeString(0x7FFFFFF0); }, "never made"},
      {"wrong kind", [&] { host::HostStringText(counted); }, "given a counted-string"},
      {"unlock without lock", [&] { host::HostUnlockArgument(static_cast<int32_t>(counted)); },
       "given a counted-string"},
      {"bad control", [&] { host::HostGetInstance(0x7FFF0001); }, "not alive"},
      {"no such form", [&] { host::HostFreeString(host::HostCreateString(0x7FFF, "")); },
       "which is not open"},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so the count of one belongs to that case. The last case makes and
    // then frees a string in a segment without a form, and the pair still gives a single fault.
    faults.clear();
    c.misuse();
    ASSERT_EQ(faults.size(), 1u) << c.what;
    EXPECT_TRUE(Has(faults[0], c.text)) << c.what << ": " << faults[0];
  }
  host::HostFreeCountedString(counted);
}

TEST_F(HostTest, ControlMayNotFreeTheHostsStrings) {
  probe->Set("Caption", "mine");
  uint32_t caption;
  // Takes the handle from Caption's place in the record, as a control could do itself.
  std::memcpy(&caption, static_cast<const char*>(probe->Record()) + 10, sizeof caption);
  host::HostFreeString(caption);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_TRUE(Has(faults[0], "the host's own")) << faults[0];
  EXPECT_TRUE(Has(faults[0], "Probe1.Caption")) << faults[0];
  // The free was refused, so the property still has its text.
  EXPECT_EQ(probe->GetString("Caption"), "mine");
}

TEST_F(HostTest, LeaksAreCountedAndReportedWhenTheFormCloses) {
  probe->Set("Mode", 3);  // the control makes a string and forgets it
  EXPECT_EQ(form->LiveStrings(), 1u);
  EXPECT_EQ(form->LiveCountedStrings(), 0u);
  // Mode 6 fires Ask, frees the text once as it should and then again, which gives the single
  // fault below.
  probe->Set("Mode", 6);  // the control frees the event's counted string twice
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_TRUE(Has(faults[0], "freed again")) << faults[0];
  EXPECT_TRUE(Has(faults[0], "probe.cpp:")) << faults[0];
  // Removes the double-free report, so the one found after closing must be about the forgotten
  // string.
  faults.clear();
  form->Close();
  EXPECT_EQ(form->LeakedAtClose(), 1u);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_TRUE(Has(faults[0], "still alive when form Form1 closes")) << faults[0];
  EXPECT_TRUE(Has(faults[0], "probe.cpp:")) << faults[0];
  // The leaked string is reported once, in LeakedAtClose, and no longer counts as alive after the
  // close.
  EXPECT_EQ(form->LiveStrings(), 0u);
}

TEST_F(HostTest, FreedHandlesAreForgottenBeyondABoundYetStillCaught) {
  host::StringHandle first = host::HostCreateString(form->Segment(), "first");
  host::HostFreeString(first);
  // Frees far more handles than the host keeps details for, which pushes out what it knew about
  // the first one.
  for (int i = 0; i < 70000; ++i) host::HostFreeCountedString(host::HostCreateCountedString("x", 1));
  EXPECT_LT(host::detail::Remembered(), 70000u);
  host::HostFreeString(first);
  ASSERT_EQ(faults.size(), 1u);
  // The details are gone, but the host still tells a handle it once issued from one that never
  // existed, as the last check shows.
  EXPECT_TRUE(Has(faults[0], "was freed long ago")) << faults[0];
  faults.clear();
  host::HostFreeString(0x7FFFFFF0);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_TRUE(Has(faults[0], "was never made")) << faults[0];
}

using HostDeathTest = HostTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is why the
// fixture has this second name.
TEST_F(HostDeathTest, WithoutAHookAFaultAborts) {
  // The block runs in a child process, so removing the hook there leaves this process's hook in
  // place. The pattern expects the handle, the place it was made and the reason in the output
  // before the abort.
  EXPECT_DEATH(
      {
        host::SetFaultHook(nullptr);
        host::StringHandle string = host::HostCreateString(form->Segment(), "x");
        host::HostFreeString(string);
        host::HostFreeString(string);
      },
      "string handle 0x[0-9A-F]{8} made at .*strings_test.cpp:[0-9]+.*freed again");
}

}  // namespace
