// Properties by their flags: record or message, arrays, read-only, types and bounds.
#include <cstring>
#include <functional>

#include "host/host.h"
#include "tests/host/fixture.h"

namespace {

// Checks how the host reads and writes properties: straight from the control's record, by a
// message to its procedure, or not at all. Field16 and Put16 look into the record behind the
// host's back, so a test can tell a stored value from one the host merely reports. ProbeRecord is
// only declared in probe.h, so the tests name its fields by byte offset: 2 Flag, 4 Colour, 10
// Caption, 38 Level and 40 the last two bytes.
int16_t Field16(host::Control& control, size_t offset) {
  int16_t value;
  std::memcpy(&value, static_cast<const char*>(control.Record()) + offset, sizeof value);
  return value;
}

// Writes past the host's type and range checks and sends no message, so it can plant values that
// Set would refuse or change.
void Put16(host::Control& control, size_t offset, int16_t value) {
  std::memcpy(static_cast<char*>(control.Record()) + offset, &value, sizeof value);
}

TEST_F(HostTest, RecordReadsAndWritesSendNoMessage) {
  TakeMessages();
  Put16(*probe, 2, 12);  // Flag
  // A read returns the raw 12, whereas Set turns a Boolean into 0 or -1 before storing it.
  EXPECT_EQ(probe->GetNumber("Flag"), 12);
  probe->Set("Flag", true);
  EXPECT_EQ(Field16(*probe, 2), -1);
  probe->Set("flag", 5);  // any non-zero Boolean is True
  EXPECT_EQ(Field16(*probe, 2), -1);
  EXPECT_TRUE(probe->GetBool("Flag"));
  // Index 5 is Colour, at offset 4 in the record; the two numberings are unrelated.
  probe->Set(5, 2);  // Colour by index
  EXPECT_EQ(Field16(*probe, 4), 2);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(HostTest, SetMessageCarriesTheValueAndTheDefaultStoresIt) {
  TakeMessages();
  // The probe does nothing special for 9, so the value goes on to the default processing.
  probe->Set("Mode", 9);
  std::vector<ProbeMessage> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, host::kMsgSetProperty);
  // The word holds the property index; 3 is Mode, after Name, Tag and Left.
  EXPECT_EQ(messages[0].word, 3);
  EXPECT_EQ(messages[0].value, 9);
  EXPECT_EQ(probe->GetNumber("Mode"), 9);  // stored by the default processing (0x200)
}

TEST_F(HostTest, GetMessageIsServedByControlOrDefault) {
  Put16(*probe, 38, 44);  // Level: get message, passed on to the default
  TakeMessages();
  // The probe passes this message on, so the 44 planted in the record has to come from the default
  // processing.
  EXPECT_EQ(probe->GetNumber("Level"), 44);
  std::vector<ProbeMessage> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, host::kMsgGetProperty);
  EXPECT_EQ(messages[0].word, 13);
  probe->Set("Level", 3);  // record write
  EXPECT_EQ(Field16(*probe, 38), 3);
}

TEST_F(HostTest, DefaultServesAnIntegerInTheRecordsLastBytes) {
  // Offset 40 plus two bytes ends exactly at the record size of 42. Handling four bytes here would
  // run past the end.
  Put16(*probe, 40, 21);
  EXPECT_EQ(probe->GetNumber("Tail"), 21);
  probe->Set("Tail", -4);
  // Reads back as a signed 16-bit value, so -4 has to survive the store with its sign.
  EXPECT_EQ(Field16(*probe, 40), -4);
}

TEST_F(HostTest, RefusedAccessesAndTheirErrors) {
  struct Case {
    const char* what;
    std::function<void(host::Control&)> call;
    int error;
  };
  // Some cases are refused from the property's flags, type or range. The last two are refused by
  // the probe, whose returned code becomes the error.
  const Case cases[] = {
      {"read-only at run time", [](host::Control& c) { c.Set("Limit", 1); },
       host::kErrPropertyReadOnly},
      {"nobody stores it", [](host::Control& c) { c.Set("Status", "x"); },
       host::kErrPropertyReadOnly},
      {"read-only, no set flags", [](host::Control& c) { c.Set("Count", 1); },
       host::kErrPropertyReadOnly},
      {"array without set flags", [](host::Control& c) { c.Set("Numbers", 1, 2); },
       host::kErrPropertyReadOnly},
      {"nobody serves a read", [](host::Control& c) { c.GetNumber("Hidden"); },
       host::kErrWriteOnly},
      {"enumeration at its bound", [](host::Control& c) { c.Set("Colour", 3); },
       host::kErrInvalidPropertyValue},
      {"enumeration below 0", [](host::Control& c) { c.Set("Colour", -1); },
       host::kErrInvalidPropertyValue},
      {"integer beyond 16 bits", [](host::Control& c) { c.Set("Level", 40000); },
       host::kErrOverflow},
      {"text for a number", [](host::Control& c) { c.Set("Flag", "yes"); },
       host::kErrTypeMismatch},
      {"number for a text", [](host::Control& c) { c.Set("Caption", 1); },
       host::kErrTypeMismatch},
      {"number read of a text", [](host::Control& c) { c.GetNumber("Caption"); },
       host::kErrTypeMismatch},
      {"array without element", [](host::Control& c) { c.GetString("Items"); },
       host::kErrNeedArrayIndex},
      {"element of a non-array", [](host::Control& c) { c.GetNumber("Flag", 1); },
       host::kErrInvalidArrayIndex},
      {"control's own refusal", [](host::Control& c) { c.Set("Mode", 4); },
       host::kErrIllegalFunctionCall},
      {"control's array bound", [](host::Control& c) { c.GetNumber("Numbers", 8); },
       host::kErrInvalidArrayIndex},
  };
  for (const Case& c : cases) {
    // Colour starts at a legal 1 each time, so a refused 3 or -1 that was stored anyway would show
    // in the check below.
    Put16(*probe, 4, 1);
    EXPECT_EQ(ErrorOf([&] { c.call(*probe); }), c.error) << c.what;
    EXPECT_EQ(Field16(*probe, 4), 1) << c.what;  // nothing changed
  }
  host::RuntimeError error(host::kErrPropertyReadOnly);
  // The exception carries the same kind of message text that ErrorText returns for a code.
  EXPECT_STREQ(error.what(), "Property is read-only");
  EXPECT_STREQ(host::ErrorText(host::kErrInvalidPropertyValue), "Invalid property value");
  EXPECT_STREQ(host::ErrorText(host::kErrInvalidArrayIndex), "Invalid property array index");
  EXPECT_STREQ(host::ErrorText(host::kErrIllegalFunctionCall), "Illegal function call");
  EXPECT_STREQ(host::ErrorText(host::kErrOutOfMemory), "Out of memory");
}

TEST_F(HostTest, DesignTimeWritesRunTimeReadOnlyButNotRunTimeOnly) {
  Start(host::Mode::Design);
  // The run-time test above gets a read-only error for this same property.
  probe->Set("Limit", 8);
  EXPECT_EQ(probe->GetNumber("Limit"), 8);
  EXPECT_EQ(ErrorOf([&] { probe->Set("RunOnly", 1); }), host::kErrNotAtDesignTime);
  // Just the write is refused at design time. Reading still works and gives the 0 the record was
  // filled with.
  EXPECT_EQ(probe->GetNumber("RunOnly"), 0);
  probe->Set("Name", "Renamed");  // the name is set at design time
  EXPECT_EQ(probe->Name(), "Renamed");
}

TEST_F(HostTest, ArrayElementsTravelInTheDataBlock) {
  // The probe answers with element times ten, so 30 shows that index 3 arrived intact.
  EXPECT_EQ(probe->GetNumber("Numbers", 3), 30);
  probe->Set("Items", 2, "two");
  EXPECT_EQ(probe->GetString("Items", 2), "two");
  // An element that was never set holds handle 0, which the probe turns into an empty text.
  EXPECT_EQ(probe->GetString("Items", 0), "");
  // The element is the low 16 bits, unsigned: -1 is 65535, beyond the list.
  EXPECT_EQ(ErrorOf([&] { probe->GetString("Items", -1); }), host::kErrInvalidArrayIndex);
  // The host freed the handles the control handed back and the value handle it lent.
  EXPECT_EQ(form->LiveStrings(), 1u);  // Items(2), the control's
}

TEST_F(HostTest, HostOwnsTheStringsItStoresInTheRecord) {
  probe->Set("Caption", "first");
  uint32_t first;
  // Caption's handle starts at offset 10, after three 2-byte fields and the 4-byte count. It is
  // copied out so it can be tried again once the host has replaced it.
  std::memcpy(&first, static_cast<const char*>(probe->Record()) + 10, sizeof first);
  EXPECT_STREQ(host::HostStringText(first), "first");
  probe->Set("Caption", "second");
  EXPECT_EQ(probe->GetString("Caption"), "second");
  EXPECT_EQ(form->LiveStrings(), 1u);  // the first was freed by the host
  // Using the freed handle gives an empty text and one fault instead of reading released memory.
  EXPECT_STREQ(host::HostStringText(first), "");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("used a freed"), std::string::npos);
  // Emptied here so the check at the end covers just what happens from now on.
  faults.clear();
  probe->Set("Mode", 2);  // the control puts its own string into Status
  EXPECT_EQ(probe->GetString("Status"), "ready");
  form->Close();  // the control frees Status; the host its Caption
  // Zero needs both sides to do their part: the probe frees Status in its destroy message and the
  // host frees Caption.
  EXPECT_EQ(form->LeakedAtClose(), 0u);
  EXPECT_TRUE(faults.empty());
}

}  // namespace
