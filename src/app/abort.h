#pragma once

#include <exception>

namespace velora {

// The silent exception: an event handler raises it to stop the work in
// progress; the component that runs the handler catches it and reports the
// abort through its result instead of an error.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Raises EAbort.
[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace velora
