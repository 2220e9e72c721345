// core_fixture.h: a machine, a host running a program, and one control of a small model
// built on the control's helpers: the instance record of 298 bytes, the control's events,
// the destroy message releasing the record, everything else left to the host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/instance.h"
#include "host/application.h"
#include "platform/machine.h"

namespace keepsake {

class CoreTest : public ::testing::Test {
 protected:
  CoreTest();
  ~CoreTest() override;

  host::ControlHandle Handle() const { return control_->Handle(); }
  ControlInstance* Record() const { return static_cast<ControlInstance*>(control_->Record()); }
  host::Control& Control() { return *control_; }
  // Closes the form (the control gets its destroy message); safe to repeat.
  void CloseForm() { form_->Close(); }
  size_t LiveStrings() const { return form_->LiveStrings(); }
  size_t LiveCountedStrings() const { return form_->LiveCountedStrings(); }
  size_t LeakedAtClose() const { return form_->LeakedAtClose(); }
  // A field of the packed record by value: the test macros bind references, and a
  // reference to an unaligned field is not allowed.
  template <typename T>
  static T Copy(T value) { return value; }
  // The text of a string handle, "" for 0.
  static std::string Text(host::StringHandle handle);

  platform::Machine machine_;
  std::vector<std::string> faults_;  // string handle faults the host saw

 private:
  std::unique_ptr<host::Application> app_;
  host::Form* form_ = nullptr;
  host::Control* control_ = nullptr;
};

}  // namespace keepsake
