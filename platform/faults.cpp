// faults.cpp: call counters, injected failures, cut writes and hooks between calls.
#include <strings.h>

#include "platform/state.h"

namespace platform {

// Counts service calls and lets a test fail chosen ones, cut a write short or run a hook between
// them. Enter raises the service's counter, runs the hook set for that number and then gives the
// fault's error or nothing. The Machine methods arrange this in their own machine's state,
// installed or not, while Enter and ImageWritten act on the current one.
static const char* const kServiceNames[kServiceCount] = {
#define PLATFORM_SERVICE_NAME(name) #name,
    PLATFORM_SERVICES(PLATFORM_SERVICE_NAME)
#undef PLATFORM_SERVICE_NAME
};

const char* ServiceName(Service service) {
  size_t index = static_cast<size_t>(service);
  return index < kServiceCount ? kServiceNames[index] : "";
}

bool ServiceByName(const std::string& name, Service* service) {
  for (size_t i = 0; i < kServiceCount; ++i) {
    if (strcasecmp(name.c_str(), kServiceNames[i]) == 0) {
      *service = static_cast<Service>(i);
      return true;
    }
  }
  return false;
}

std::optional<uint16_t> Enter(Service service) {
  ServiceFaults& faults = Current().services[static_cast<size_t>(service)];
  uint64_t call = ++faults.calls;
  auto hook = faults.hooks.find(call);
  if (hook != faults.hooks.end()) {
    // Moved out and erased before it runs, so it runs once and may itself set or clear hooks
    // without destroying the function being executed.
    std::function<void()> run = std::move(hook->second);
    faults.hooks.erase(hook);
    run();
  }
  // The hook may have installed another machine or changed the faults.
  const ServiceFaults& now = Current().services[static_cast<size_t>(service)];
  // Compares the number taken before the hook, which may have reset the counter. With at 3, FailAt
  // strikes call 3 alone and FailFrom strikes 3, 4 and on.
  if (now.fault && (call == now.fault->at || (now.fault->onward && call >= now.fault->at)))
    return now.fault->error;
  return std::nullopt;
}

void Machine::FailAt(Service service, uint64_t n, uint16_t error) {
  // A service holds one fault, so a later FailAt or FailFrom replaces the earlier.
  state_->services[static_cast<size_t>(service)].fault = Fault{n, false, error};
}

void Machine::FailFrom(Service service, uint64_t n, uint16_t error) {
  state_->services[static_cast<size_t>(service)].fault = Fault{n, true, error};
}

void Machine::CutWrite(uint64_t n, uint16_t bytes, uint16_t error) {
  state_->writeCuts[n] = WriteCut{bytes, error};
}

void Machine::BeforeCall(Service service, uint64_t n, std::function<void()> hook) {
  state_->services[static_cast<size_t>(service)].hooks[n] = std::move(hook);
}

void ImageWritten() {
  MachineState& state = Current();
  auto hook = state.imageWriteHooks.find(++state.imageWrites);
  if (hook == state.imageWriteHooks.end()) return;
  std::function<void()> run = std::move(hook->second);
  state.imageWriteHooks.erase(hook);
  run();
}

// The counters stay as they are; ResetCalls is what clears those.
void Machine::ClearFaults() {
  for (ServiceFaults& faults : state_->services) {
    faults.fault.reset();
    faults.hooks.clear();
  }
  state_->writeCuts.clear();
  state_->imageWriteHooks.clear();
}

void Machine::AfterImageWrite(uint64_t n, std::function<void()> hook) {
  state_->imageWriteHooks[n] = std::move(hook);
}

uint64_t Machine::ImageWrites() const { return state_->imageWrites; }

uint64_t Machine::Calls(Service service) const {
  return state_->services[static_cast<size_t>(service)].calls;
}

void Machine::ResetCalls() {
  // Faults and hooks still set keep their numbers and now apply to the new count from 1.
  for (ServiceFaults& faults : state_->services) faults.calls = 0;
  state_->imageWrites = 0;
}

}  // namespace platform
