#pragma once
// A request the engine refuses: the status and the "detail" text the client shows as is.
#include <stdexcept>
#include <string>

namespace http {

enum class Status {
    Ok = 200,
    BadRequest = 400,      // the input cannot be read: bad syntax, wrong type, missing
    Unauthorized = 401,    // no valid session, or wrong credentials
    PaymentRequired = 402, // the wallet cannot pay for it
    Forbidden = 403,       // signed in, but not allowed (an astrologer's route to a seeker)
    NotFound = 404,        // unknown path or city
    MethodNotAllowed = 405,
    Conflict = 409, // a duplicate account, a consultation already ended or rated
    PayloadTooLarge = 413,
    UriTooLong = 414,
    UnprocessableEntity = 422, // readable, but out of range (a 30 February, a latitude of 91)
    TooManyRequests = 429,     // too many failed sign-ins
    HeaderFieldsTooLarge = 431,
    InternalError = 500,
    NotImplemented = 501,
    ServiceUnavailable = 503, // every worker busy and the queue full
};

class HttpError : public std::runtime_error
{
public:
    HttpError(Status status, const std::string &detail)
        : std::runtime_error(detail), _status(status)
    {
    }
    Status status() const { return _status; }

private:
    Status _status;
};

} // namespace http
