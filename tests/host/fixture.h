// fixture.h: a machine, an application with the probe control loaded, a form and one probe,
// and the string-handle faults collected instead of aborting.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/application.h"
#include "platform/machine.h"
#include "tests/host/probe.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(host::Mode::Run); }
  void TearDown() override {
    app.reset();
    host::SetFaultHook(nullptr);
    platform::Uninstall();
  }

  void Start(host::Mode mode) {
    app.reset();
    platform::Install(machine);
    host::SetFaultHook([this](const std::string& text) { faults.push_back(text); });
    app = std::make_unique<host::Application>(mode);
    library = &LoadProbe(*app);
    form = &app->OpenForm();
    probe = &form->AddControl("probe");
  }

  // The messages the probe got since the last call.
  std::vector<ProbeMessage> TakeMessages() { return std::exchange(probeLog.messages, {}); }

  template <class Call>
  int ErrorOf(Call call) {
    try {
      call();
    } catch (const host::RuntimeError& error) {
      return error.Number();
    }
    return 0;
  }

  platform::Machine machine;
  std::vector<std::string> faults;
  std::unique_ptr<host::Application> app;
  host::Library* library = nullptr;
  host::Form* form = nullptr;
  host::Control* probe = nullptr;
};
