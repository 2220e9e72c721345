// probe_module.cpp: the probe as a module file, loaded by path, with the exported entries.
#include "tests/host/probe.h"

extern "C" {
int LibMain(uint16_t instance) { return ProbeEntries().LibMain(instance); }
int WEP(int exitType) { return ProbeEntries().WEP(exitType); }
const host::ModelInfo* VBGETMODELINFO(uint16_t version) {
  return ProbeEntries().VBGETMODELINFO(version);
}
int VBINITCC(uint16_t version, int runtime) { return ProbeEntries().VBINITCC(version, runtime); }
void VBTERMCC() { ProbeEntries().VBTERMCC(); }
const platform::ModuleResources* ModuleResources() { return ProbeResources(); }
}
