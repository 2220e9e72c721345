// core_fixture.cpp: the test model and the host it runs in.
#include "tests/run/core_fixture.h"

#include "control/model.h"
#include "run/events.h"
#include "run/message_text.h"
#include "resources/resources.h"

namespace keepsake {
namespace {

// Defines a minimal control library inside the test program and runs it in a host. The constructor
// installs the machine, loads the library through its entry points and puts one control on a form;
// the destructor takes this down again. Messages to the control arrive at this procedure, which
// releases the record on destroy and hands every message on to the host.
int32_t Procedure(host::ControlHandle control, host::WindowHandle window, uint16_t message,
                  uint16_t word, host::LongParam value) {
  if (message == host::kMsgDestroy) ReleaseControlInstance(control);
  return host::HostDefaultProc(control, window, message, word, value);
}

const host::PropertyListEntry kProperties[] = {0};

const host::ControlModel kModel = {
    0x0300, 0, Procedure, 0, 0x40800000, sizeof(ControlInstance), 102, "Backup", "KEEPSAKE",
    nullptr, kProperties, kEventList, 0, 0, 0, 1,
};
const host::ControlModel* const kModels[] = {&kModel, nullptr};
const host::ModelInfo kInfo = {0x0300, kModels};

// Set by LibMain and read by InitCc, so LibMain has to run first.
uint16_t gInstance = 0;

int LibMain(uint16_t instance) {
  gInstance = instance;
  SetMessageModule(instance);
  return 1;
}
int Wep(int) { return 1; }
const host::ModelInfo* GetModelInfo(uint16_t) { return &kInfo; }
int InitCc(uint16_t, int) { return host::HostRegisterModel(gInstance, &kModel); }
void TermCc() {}

}  // namespace

CoreTest::CoreTest() {
  platform::Install(machine_);
  // Hooked in before the application exists, so that faults during loading are recorded too.
  host::SetFaultHook([this](const std::string& text) { faults_.push_back(text); });
  app_ = std::make_unique<host::Application>(host::Mode::Run);
  app_->LoadLinkedLibrary({LibMain, Wep, GetModelInfo, InitCc, TermCc}, KeepsakeResources());
  form_ = &app_->OpenForm();
  control_ = &form_->AddControl("KEEPSAKE");
}

CoreTest::~CoreTest() {
  // The form closes while the host and machine still stand, because the destroy message releases
  // the record through them. The hook goes after that, since it captures this object.
  form_->Close();
  app_.reset();
  host::SetFaultHook({});
  platform::Uninstall();
}

std::string CoreTest::Text(host::StringHandle handle) {
  return handle == 0 ? "" : host::HostStringText(handle);
}

}  // namespace keepsake
