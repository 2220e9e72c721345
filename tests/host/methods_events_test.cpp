// Methods and their argument block; events, their parameters and re-entry.
#include <stdexcept>

#include "host/host.h"
#include "tests/host/fixture.h"

namespace {

// Checks the two ways in which a control and its host exchange values during a call: the argument
// block of a method and the parameters of an event. Calls on probe go through the host into the
// probe's procedure, which copies what it got into probeLog, and the tests read it there. Setting
// Mode to 1 makes the probe fire Ask, so a handler runs while that Set call is still in progress.
TEST_F(HostTest, AddItemArgumentBlockInBothForms) {
  probe->AddItem("x");
  // The first slot counts itself: 2 is the count and the item, 3 adds the index.
  EXPECT_EQ(probeLog.argCount, 2);
  EXPECT_EQ(probeLog.argItem, "x");
  probe->AddItem("y", 3);
  EXPECT_EQ(probeLog.argCount, 3);
  EXPECT_EQ(probeLog.argItem, "y");
  EXPECT_EQ(probeLog.argIndex, 3);
  // The probe records index 3 but stores by first free element, so "y" lands in element 1 after
  // "x".
  EXPECT_EQ(probe->GetString("Items", 1), "y");
  EXPECT_EQ(form->LiveStrings(), 2u);  // the argument handles are gone
  EXPECT_TRUE(faults.empty());
}

TEST_F(HostTest, MethodResultsBecomeErrors) {
  // The probe returns this code before it stores the item, and the host turns the non-zero result
  // into an error for the caller.
  EXPECT_EQ(ErrorOf([&] { probe->AddItem("fail7"); }), host::kErrOutOfMemory);
  probe->Clear();
  probeLog.passClear = true;  // the control passes Clear on to the default processing
  EXPECT_EQ(ErrorOf([&] { probe->Clear(); }), host::kErrMethodNotApplicable);
  EXPECT_STREQ(host::ErrorText(host::kErrMethodNotApplicable),
               "Method not applicable for this object");
}

TEST_F(HostTest, HandlerChangesReachTheControl) {
  std::vector<std::string> seen;
  probe->On("ask", [&](host::EventArgs& e) {
    seen.push_back(e.Event());
    EXPECT_EQ(&e.Sender(), probe);
    EXPECT_EQ(e.Count(), 4u);
    EXPECT_EQ(e.Name(1), "Ratio");
    EXPECT_EQ(e.Integer("Number"), 5);
    EXPECT_DOUBLE_EQ(e.Double("Ratio"), 0.5);
    EXPECT_EQ(e.String("Text"), "hello");
    EXPECT_EQ(e.Integer(3), 0);
    // Reading a parameter as the wrong type throws inside the handler. It is caught here, so the
    // handler goes on to its changes.
    EXPECT_THROW(e.Integer("Text"), host::RuntimeError);
    e.SetInteger("Number", 77);
    e.SetDouble("Ratio", 2.25);
    e.SetString("Text", "changed text");
    e.SetInteger("Cancel", -1);
  });
  probe->Set("Mode", 1);
  EXPECT_EQ(seen, std::vector<std::string>{"Ask"});
  EXPECT_EQ(probeLog.number, 77);
  EXPECT_DOUBLE_EQ(probeLog.ratio, 2.25);
  EXPECT_EQ(probeLog.text, "changed text");
  EXPECT_EQ(probeLog.cancel, -1);
  // The host freed the control's "hello"; the control freed the host's new string.
  EXPECT_EQ(form->LiveCountedStrings(), 0u);
  EXPECT_TRUE(faults.empty());
}

TEST_F(HostTest, EventWithoutHandlerChangesNothing) {
  probe->Set("Mode", 1);
  EXPECT_EQ(probeLog.number, 5);
  EXPECT_DOUBLE_EQ(probeLog.ratio, 0.5);
  EXPECT_EQ(probeLog.text, "hello");
  EXPECT_EQ(probeLog.cancel, 0);
  // An unknown event name gives the same error as an unknown property.
  EXPECT_EQ(ErrorOf([&] { probe->On("NoSuchEvent", {}); }), host::kErrPropertyNotFound);
}

TEST_F(HostTest, HandlerMayUseTheControlWhileItWaits) {
  probe->On("Ask", [&](host::EventArgs& e) {
    // The probe writes Mode into its record before it fires, so the handler already sees 1.
    EXPECT_EQ(probe->GetNumber("Mode"), 1);
    probe->Set("Flag", true);
    probe->AddItem("inner");
    EXPECT_EQ(probe->GetString("Items", 0), "inner");
    // The refused write leaves Mode at 1, which modeDuringEvent confirms after the event.
    EXPECT_EQ(ErrorOf([&] { probe->Set("Mode", 4); }), host::kErrIllegalFunctionCall);
    // Closing now would destroy a control whose procedure is still waiting for the event to
    // return.
    EXPECT_EQ(ErrorOf([&] { form->Close(); }), host::kErrIllegalFunctionCall);
    e.SetInteger("Cancel", 1);
  });
  probe->Set("Mode", 1);
  EXPECT_TRUE(probe->GetBool("Flag"));
  EXPECT_EQ(probeLog.cancel, 1);
  EXPECT_EQ(probeLog.modeDuringEvent, 1);
  EXPECT_TRUE(form->IsOpen());
}

TEST_F(HostTest, HandlerExceptionIsRethrownAfterTheControlReturns) {
  probe->On("Ask", [](host::EventArgs& e) {
    e.SetInteger("Cancel", 1);
    throw std::logic_error("handler failed");
  });
  // The host holds the exception until the probe's procedure has returned. Thrown straight
  // through, it would skip the code after the event that copies the results and frees the text.
  EXPECT_THROW(probe->Set("Mode", 1), std::logic_error);
  EXPECT_EQ(probeLog.cancel, 1);  // written back all the same
  EXPECT_EQ(probe->GetNumber("Mode"), 1);  // the control finished the write
}

}  // namespace
