// Qel::Server::ApiRequest and ApiReply: one parsed command request (common query
// parameters, form fields, bearer token, caller address) and its answer before it becomes
// the envelope. Field readers give the refusal text for a missing or malformed field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Result.h"
#include "server/http/FormCodec.h"

namespace Qel::Server {

struct ApiRequest {
    int cmd = 0;          // command number
    int64_t uid = 0;      // "uid" parameter; 0 when empty
    int versionCode = 0;  // "vc" parameter; 0 when empty
    FormFields query;     // the common parameters
    FormFields form;      // the business fields
    std::string bearer;   // session token of the Authorization header; "" when absent
    std::string peer;     // caller address
    std::string host;     // Host header
    int64_t now = 0;      // request time, seconds since 1970

    std::optional<std::string> Field(std::string_view name) const { return FormCodec::Find(form, name); }
    // A required integer field.
    Eng::Result<int64_t> IntField(std::string_view name) const;
    // A required non-empty text field.
    Eng::Result<std::string> TextField(std::string_view name) const;
};

// Result codes of the envelope besides 1 (success).
enum ApiCode : int {
    API_OK = 1,           // success
    API_REFUSED = 0,      // the request is malformed or not allowed
    API_LOGIN_AGAIN = 2,  // no valid session for this uid: the player must log in again
    API_THROTTLED = 3,    // too many attempts: wait
    API_BUSY = 4,         // storage unavailable: retry
};

struct ApiReply {
    int code = API_OK;          // envelope code
    std::string msg;            // envelope message
    std::string data = "null";  // envelope data as JSON text

    static ApiReply Ok(std::string dataJson) { return ApiReply{API_OK, "", std::move(dataJson)}; }
    static ApiReply Refuse(std::string msg, int code = API_REFUSED) {
        return ApiReply{code, std::move(msg), "null"};
    }
};

}  // namespace Qel::Server
