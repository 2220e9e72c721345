// A module for LoadLibrary: two strings and one entry.
#include "platform/resources.h"

extern "C" int TestModuleAnswer() { return 42; }

static const platform::StringResource kStrings[] = {
    {1, "Hello from a module"},
    {1001, "Grüße aus einem Modul"},
};
static const platform::ModuleResources kResources = {kStrings, 2, nullptr, 0, nullptr, 0};

extern "C" const platform::ModuleResources* ModuleResources() { return &kResources; }
