#pragma once

#include <stdexcept>
#include <string>

namespace vdb {

// Raised by the data-access layer. The message is what the operator sees:
// for database failures it carries the driver's own message text.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by the SQL translation for text it cannot translate. The message
// names the construct and where it starts in the SQL text.
class TranslationError : public Error {
public:
    using Error::Error;
};

// Raised when the operator's cancel check (Connection::SetCancelCheck) asked
// a wait on the database to stop. The connection is closed afterwards.
class Cancelled : public Error {
public:
    Cancelled() : Error("Cancelled by the operator") {}
};

}  // namespace vdb
