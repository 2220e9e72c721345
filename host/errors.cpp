// errors.cpp: Visual Basic's run-time error texts.
#include "host/application.h"

namespace host {

// Each text is a string literal, so the pointer stays valid for the whole run and callers must not
// free it.
const char* ErrorText(int32_t number) {
  switch (number) {
    case kErrIllegalFunctionCall: return "Illegal function call";
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrTypeMismatch: return "Type mismatch";
    case kErrOutOfStringSpace: return "Out of string space";
    case kErrLoadingLibrary: return "Error in loading DLL";
    case kErrInvalidPropertyValue: return "Invalid property value";
    case kErrInvalidArrayIndex: return "Invalid property array index";
    case kErrPropertyReadOnly: return "Property is read-only";
    case kErrNeedArrayIndex: return "Need property array index";
    case kErrNotAtDesignTime: return "Property can't be set at design time";
    case kErrWriteOnly: return "Property is write-only";
    case kErrMethodNotApplicable: return "Method not applicable for this object";
    case kErrPropertyNotFound: return "Property not found";
    case kErrClassNotFound: return "Control class not found";
    // Catches every number without a case, 0 included: 1000, say, gets this general text.
    default: return "Application-defined error";
  }
}

// The base class keeps its own copy of the text for what(). The number is stored beside it because
// unlisted numbers share one text and could not be told apart by it.
RuntimeError::RuntimeError(int32_t number) : std::runtime_error(ErrorText(number)), number_(number) {}

}  // namespace host
